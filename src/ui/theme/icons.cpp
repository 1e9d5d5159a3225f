/*
 * Draws named icons as characters of an icon font. A name goes through codePoints to a
 * one-character string from glyph, which pixmap paints with the font that family has found; icon
 * and both label overloads build on pixmap. The font search and the name table are set up on first
 * use and kept for the life of the process. An unknown name raises no error: its glyph is empty,
 * and the resulting pixmap is fully transparent.
 */
#include "ui/theme/icons.h"

#include "ui/theme/accessibility.h"
#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QPainter>

namespace vantel {

namespace icons {

namespace {

// Each value has to fit one UTF-16 unit, because glyph builds its string from a single QChar. The
// highest entry, 0xf206, is well within that limit.
const QHash<QString, char16_t>& codePoints()
{
    static const QHash<QString, char16_t> map{
        {QStringLiteral("search"), 0xe8b6},
        {QStringLiteral("inventory"), 0xe179},
        {QStringLiteral("inventory_2"), 0xe1a1},
        {QStringLiteral("calculate"), 0xea5f},
        {QStringLiteral("cloud_download"), 0xe2c0},
        {QStringLiteral("trending_up"), 0xe8e5},
        {QStringLiteral("assignment_turned_in"), 0xe862},
        {QStringLiteral("trending_down"), 0xe8e3},
        {QStringLiteral("undo"), 0xe166},
        {QStringLiteral("check_circle"), 0xe86c},
        {QStringLiteral("help"), 0xe887},
        {QStringLiteral("show_chart"), 0xe6e1},
        {QStringLiteral("history"), 0xe889},
        {QStringLiteral("menu_book"), 0xea19},
        {QStringLiteral("bar_chart"), 0xe26b},
        {QStringLiteral("settings"), 0xe8b8},
        {QStringLiteral("local_pharmacy"), 0xe550},
        {QStringLiteral("storage"), 0xe1db},
        {QStringLiteral("public"), 0xe80b},
        {QStringLiteral("install_desktop"), 0xeb71},
        {QStringLiteral("file_download"), 0xe2c4},
        {QStringLiteral("restore"), 0xe8b3},
        {QStringLiteral("arrow_back"), 0xe5c4},
        {QStringLiteral("arrow_forward"), 0xe5c8},
        {QStringLiteral("add"), 0xe145},
        {QStringLiteral("edit"), 0xe3c9},
        {QStringLiteral("delete"), 0xe872},
        {QStringLiteral("close"), 0xe5cd},
        {QStringLiteral("save"), 0xe161},
        {QStringLiteral("check"), 0xe5ca},
        {QStringLiteral("sync"), 0xe627},
        {QStringLiteral("refresh"), 0xe5d5},
        {QStringLiteral("account_circle"), 0xe853},
        {QStringLiteral("business"), 0xe0af},
        {QStringLiteral("layers"), 0xe53b},
        {QStringLiteral("format_list_numbered"), 0xe242},
        {QStringLiteral("qr_code_scanner"), 0xf206},
        {QStringLiteral("healing"), 0xe3f3},
        {QStringLiteral("info"), 0xe88e},
        {QStringLiteral("compare_arrows"), 0xe915},
        {QStringLiteral("broken_image"), 0xe3ad},
        {QStringLiteral("medical_services"), 0xf109},
        {QStringLiteral("receipt_long"), 0xef6e},
        {QStringLiteral("receipt"), 0xe8b0},
        {QStringLiteral("remove"), 0xe15b},
        {QStringLiteral("backup"), 0xe864},
        {QStringLiteral("medication"), 0xf033},
        {QStringLiteral("image_not_supported"), 0xf116},
        {QStringLiteral("people"), 0xe7fb},
        {QStringLiteral("add_circle"), 0xe147},
        {QStringLiteral("remove_circle"), 0xe15c},
        {QStringLiteral("clear"), 0xe14c},
        {QStringLiteral("chevron_left"), 0xe5cb},
        {QStringLiteral("chevron_right"), 0xe5cc},
        {QStringLiteral("warning"), 0xe002},
        {QStringLiteral("local_hospital"), 0xe548},
        {QStringLiteral("qr_code"), 0xef6b},
        {QStringLiteral("pie_chart"), 0xe6c4},
        {QStringLiteral("analytics"), 0xef3e},
        {QStringLiteral("folder"), 0xe2c7},
        {QStringLiteral("print"), 0xe8ad},
        {QStringLiteral("picture_as_pdf"), 0xe415},
    };
    return map;
}

QString family()
{
    // The search runs on the first call and its outcome is kept, even when no font was found, so a
    // font installed later is not noticed until the program restarts. It queries the font
    // database, which needs a running QGuiApplication.
    static const QString name = [] {
        const QString wanted = QStringLiteral("Material Icons");
        if (QFontDatabase::families().contains(wanted))
            return wanted;
        // Not registered with the system's font configuration: load the packaged file directly, from
        // Debian's package or from the "fonts" folder beside the program (the Windows program folder).
        const QString besideProgram =
            QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/MaterialIcons-Regular.ttf");
        // The system package comes first, then the program's own folder; the first file that
        // yields a family ends the search.
        for (const QString& path :
             {QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"),
              besideProgram}) {
            if (!QFile::exists(path))
                continue;
            // A file that cannot be loaded gives the id -1, for which the family list is empty, so
            // the loop moves on to the next path.
            const int id = QFontDatabase::addApplicationFont(path);
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                return families.first();
        }
        // With nothing loaded the wanted name is still returned, and Qt then picks a substitute
        // family for it.
        return wanted;
    }();
    return name;
}

} // namespace

QString glyph(const QString& name)
{
    // Zero is the default for a missing name and is not used by an entry in the table, so it can
    // stand for unknown.
    const char16_t cp = codePoints().value(name, 0);
    return cp ? QString(QChar(cp)) : QString();
}

QFont font(int pixelSize)
{
    QFont f(family());
    // Pixels rather than points, so that the glyph matches the square of the same size that pixmap
    // draws into, whatever the screen's DPI.
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoFontMerging); // never draw a fallback letter instead of the icon
    return f;
}

QPixmap pixmap(const QString& name, const QColor& color, int size)
{
    // Without an application object the ratio falls back to 1. At size 24 and ratio 2 the pixmap
    // holds 48 by 48 device pixels, while the painter below still works in 24 by 24 logical units.
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(size, size) * dpr);
    // Has to be set before the painter opens on the pixmap, or the drawing would use device pixels
    // and fill just a corner on a high-density screen.
    pm.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content, so it is cleared before the glyph is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font(size));
    p.setPen(color);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph(name));
    return pm;
}

QIcon icon(const QString& name, const QColor& color, int size)
{
    QIcon result;
    result.addPixmap(pixmap(name, color, size), QIcon::Normal);
    // The disabled look is the same glyph in a fixed grey, which replaces the dimmed version Qt
    // would otherwise derive from the normal pixmap.
    result.addPixmap(pixmap(name, theme::disabledIcon, size), QIcon::Disabled);
    return result;
}

QLabel* label(const QString& name, const QColor& color, int size, QWidget* parent)
{
    auto* l = new QLabel(parent);
    // Marked straight after construction, before an accessible interface for the label can have
    // been created and kept.
    accessibility::hide(l);
    l->setPixmap(pixmap(name, color, size));
    l->setFixedSize(size, size);
    return l;
}

// Chosen when the fourth argument is a string; a widget pointer there selects the decorative
// overload. This label is not hidden, so its accessible name reaches screen readers.
QLabel* label(const QString& name, const QColor& color, int size, const QString& accessibleName, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setPixmap(pixmap(name, color, size));
    // The same logical size as the pixmap, so a layout neither stretches nor crops it.
    l->setFixedSize(size, size);
    l->setAccessibleName(accessibleName);
    return l;
}

} // namespace icons

} // namespace vantel
