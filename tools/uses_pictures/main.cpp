// Draws one picture per category file name: a rounded square tinted by the category's medical
// area, a soft white disc and a fitting colour emoji. Output is 240×240 (shown at 120 logical
// pixels, sharp on 2× screens) and depends only on the fonts, so a re-run gives the same files.
#include "data/catalogue/use_categories.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTextStream>

using namespace vantel;

using namespace Qt::Literals::StringLiterals;

namespace {

// Width and height of the picture. The inset, corner radius, disc and glyph size in draw() are
// fixed pixel values that fit 240, so changing this means adjusting them too.
constexpr int kSize = 240;

// Medical areas and their hues: neighbouring tiles of one area share a tint.
enum class Area { Skin, Digestion, Breathing, Infection, HeartBlood, Nutrition, Mind, Joints, Family, Tumour };

// Gives the hue in degrees on the colour wheel, which draw() uses for both fill and outline.
// Leaving out a default case lets the compiler warn when a new area has no hue.
int hueOf(Area area)
{
    switch (area) {
    case Area::Skin:
        return 318;
    case Area::Digestion:
        return 32;
    case Area::Breathing:
        return 195;
    case Area::Infection:
        return 125;
    case Area::HeartBlood:
        return 0;
    case Area::Nutrition:
        return 52;
    case Area::Mind:
        return 255;
    case Area::Joints:
        return 172;
    case Area::Family:
        return 222;
    case Area::Tumour:
        return 285;
    }
    // Reached only by a value outside the enum.
    return 0;
}

struct Motif
{
    // A string rather than one QChar: most emoji take two UTF-16 units, and some add a variation
    // selector.
    QString emoji;
    Area area;
};

// Built on the first call and then kept, so iterators and references into it stay valid for the
// whole run. Keys must equal a category's img exactly, extension included, because main() stops at
// a name it cannot find.
const QHash<QString, Motif>& motifs()
{
    using A = Area;
    static const QHash<QString, Motif> map{
        {u"acne.png"_s, {u"😣"_s, A::Skin}},
        {u"diarrhea.png"_s, {u"🚽"_s, A::Digestion}},
        {u"analgesic.png"_s, {u"💊"_s, A::Mind}},
        {u"tonic.png"_s, {u"💪"_s, A::Family}},
        {u"vitamins.png"_s, {u"🥗"_s, A::Nutrition}},
        {u"cold.png"_s, {u"🤧"_s, A::Breathing}},
        {u"laxative.png"_s, {u"🌾"_s, A::Digestion}},
        {u"cough.png"_s, {u"😷"_s, A::Breathing}},
        {u"htn.png"_s, {u"🩺"_s, A::HeartBlood}},
        {u"antibiotic.png"_s, {u"🦠"_s, A::Infection}},
        {u"antifungal.png"_s, {u"🍄"_s, A::Infection}},
        {u"antiviral.png"_s, {u"🧫"_s, A::Infection}},
        {u"tumor.png"_s, {u"🎗\uFE0F"_s, A::Tumour}},
        {u"emollient.png"_s, {u"🧴"_s, A::Skin}},
        {u"psycho.png"_s, {u"🧩"_s, A::Mind}},
        {u"acidity.png"_s, {u"🌶\uFE0F"_s, A::Digestion}},
        {u"psoriasis.png"_s, {u"✋"_s, A::Skin}},
        {u"cholesterol.png"_s, {u"🍔"_s, A::HeartBlood}},
        {u"bronchodilator.png"_s, {u"🫁"_s, A::Breathing}},
        {u"diabetes.png"_s, {u"🩸"_s, A::HeartBlood}},
        {u"delay.png"_s, {u"⏳"_s, A::Family}},
        {u"vaccine.png"_s, {u"💉"_s, A::Infection}},
        {u"mucus.png"_s, {u"🫧"_s, A::Breathing}},
        {u"antipyretic.png"_s, {u"🤒"_s, A::Infection}},
        {u"penicillin.png"_s, {u"🧪"_s, A::Infection}},
        {u"sugar.png"_s, {u"🍬"_s, A::HeartBlood}},
        {u"contraceptive.png"_s, {u"📅"_s, A::Family}},
        {u"edema.png"_s, {u"🎈"_s, A::HeartBlood}},
        {u"migraine.png"_s, {u"🤕"_s, A::Mind}},
        {u"vitaminb.png"_s, {u"🥚"_s, A::Nutrition}},
        {u"vitaminc.png"_s, {u"🍊"_s, A::Nutrition}},
        {u"folic.png"_s, {u"🥬"_s, A::Nutrition}},
        {u"iron.png"_s, {u"🧲"_s, A::HeartBlood}},
        {u"calcium.png"_s, {u"🦴"_s, A::Nutrition}},
        {u"vitamind.png"_s, {u"☀\uFE0F"_s, A::Nutrition}},
        {u"anethesia.png"_s, {u"💤"_s, A::Mind}},
        {u"immunity.png"_s, {u"🛡\uFE0F"_s, A::Infection}},
        {u"rheumatic.png"_s, {u"🦵"_s, A::Joints}},
        {u"gout.png"_s, {u"🦶"_s, A::Joints}},
        {u"allergy.png"_s, {u"🌼"_s, A::Breathing}},
        {u"calm.png"_s, {u"😌"_s, A::Mind}},
        {u"parasite.png"_s, {u"🦟"_s, A::Digestion}},
        {u"oxidant.png"_s, {u"🫐"_s, A::Nutrition}},
        {u"clot.png"_s, {u"🫀"_s, A::HeartBlood}},
        {u"zinc.png"_s, {u"🦪"_s, A::Nutrition}},
        {u"asthma.png"_s, {u"🌬\uFE0F"_s, A::Breathing}},
        {u"inflammatory.png"_s, {u"🔥"_s, A::Joints}},
        {u"aspirin.png"_s, {u"🌿"_s, A::HeartBlood}},
        {u"depression.png"_s, {u"😞"_s, A::Mind}},
        {u"massage.png"_s, {u"💆"_s, A::Joints}},
        {u"muscle.png"_s, {u"🏋\uFE0F"_s, A::Joints}},
        {u"brain.png"_s, {u"🧠"_s, A::Mind}},
        {u"diuretic.png"_s, {u"💧"_s, A::HeartBlood}},
        {u"ulcer.png"_s, {u"🥛"_s, A::Digestion}},
        {u"hypotension.png"_s, {u"📉"_s, A::HeartBlood}},
        {u"colon.png"_s, {u"🌀"_s, A::Digestion}},
        {u"gases.png"_s, {u"💨"_s, A::Digestion}},
        {u"spasm.png"_s, {u"⚡"_s, A::Digestion}},
        {u"vomit.png"_s, {u"🤮"_s, A::Digestion}},
        {u"nausea.png"_s, {u"🤢"_s, A::Digestion}},
        {u"desinfectant.png"_s, {u"🧼"_s, A::Skin}},
        {u"prostate.png"_s, {u"👴"_s, A::Family}},
        {u"healing.png"_s, {u"🩹"_s, A::Skin}},
        {u"appetizer.png"_s, {u"🍽\uFE0F"_s, A::Digestion}},
        {u"digestion.png"_s, {u"🍲"_s, A::Digestion}},
        {u"worms.png"_s, {u"🪱"_s, A::Digestion}},
        {u"sperm.png"_s, {u"👶"_s, A::Family}},
        {u"dandruff.png"_s, {u"❄\uFE0F"_s, A::Skin}},
        {u"scar.png"_s, {u"🪄"_s, A::Skin}},
        {u"concentration.png"_s, {u"🎯"_s, A::Mind}},
        {u"whitening.png"_s, {u"✨"_s, A::Skin}},
    };
    return map;
}

// Finds the font family to draw with, first among the installed fonts, then from known file paths.
// It needs the QGuiApplication to exist, and an empty result makes main() stop.
QString emojiFamily()
{
    const QString wanted = QStringLiteral("Noto Color Emoji");
    if (QFontDatabase::families().contains(wanted))
        return wanted;
    for (const char* path :
         {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", "/usr/share/fonts/noto/NotoColorEmoji.ttf"}) {
        // A file that cannot be loaded gives -1, for which the family list is empty, so the loop
        // moves on to the next path.
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            return families.first();
    }
    return {};
}

// Paints from back to front: tinted square, white disc, emoji. Each layer sets its own pen or
// brush, as the painter keeps the previous one.
QImage draw(const Motif& motif, const QString& family)
{
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; clearing it also keeps the corners outside the
    // rounded square transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);

    const int hue = hueOf(motif.area);
    // The inset of 4 leaves room for the outline: a pen 3 wide reaches 1.5 beyond the path, which
    // ends 2.5 pixels inside the image.
    const QRectF square(4, 4, kSize - 8, kSize - 8);
    const QColor fill = QColor::fromHsl(hue, 200, 220);
    QPainterPath rounded;
    rounded.addRoundedRect(square, 44, 44);
    p.fillPath(rounded, fill);
    p.setPen(QPen(QColor::fromHsl(hue, 110, 160), 3));
    p.drawPath(rounded);

    // A soft disc gives every glyph the same calm backdrop whatever its own colours.
    const QPointF centre(kSize / 2.0, kSize / 2.0);
    // Without this the disc would get the square's outline too.
    p.setPen(Qt::NoPen);
    // An alpha of 215 out of 255 is about 84% white, so some of the tint shows through.
    p.setBrush(QColor(255, 255, 255, 215));
    // A radius of 84 leaves 32 pixels between the disc and each side of the square (120 - 84 - 4).
    p.drawEllipse(centre, 84, 84);

    QFont font(family);
    // Set in pixels, so the glyph's size does not depend on the screen's resolution.
    font.setPixelSize(118);
    // Keeps Qt from taking a missing glyph from another font, which would mix styles.
    font.setStyleStrategy(QFont::NoFontMerging);
    p.setFont(font);
    // Text is drawn with the pen, which was switched off for the disc.
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, motif.emoji);
    // Painting must be finished before the image is converted.
    p.end();
    // Fewer colours keep each file a few kilobytes; the tile shows it at half size anyway.
    return image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

} // namespace

// Returns 2 for wrong arguments, 1 when the font, the folder, a motif or a file fails, and 0 on
// success.
int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin when constructed.
    // "offscreen" lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: uses_pictures <output folder>\n";
        return 2;
    }
    const QString family = emojiFamily();
    if (family.isEmpty()) {
        err << "the Noto Color Emoji font is not installed (fonts-noto-color-emoji)\n";
        return 1;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    // Creates the folder itself with any missing parents, and also succeeds when it already
    // exists.
    if (!out.mkpath(QStringLiteral("."))) {
        err << "cannot create " << out.path() << "\n";
        return 1;
    }

    QSet<QString> done;
    for (const UseCategory& category : useCategories()) {
        // Categories may share a picture, so each name is drawn once and the final count is of
        // distinct files.
        if (done.contains(category.img))
            continue;
        done.insert(category.img);
        const auto motif = motifs().constFind(category.img);
        // A category without a motif ends the run with an error; pictures already written stay in
        // the folder.
        if (motif == motifs().constEnd()) {
            err << "no motif for " << category.img << "\n";
            return 1;
        }
        const QString path = out.filePath(category.img);
        // PNG is lossless, so the low quality value only asks Qt for stronger compression.
        if (!draw(*motif, family).save(path, "PNG", 9)) {
            err << "cannot write " << path << "\n";
            return 1;
        }
    }
    err << "wrote " << done.size() << " pictures to " << out.path() << "\n";
    return 0;
}
