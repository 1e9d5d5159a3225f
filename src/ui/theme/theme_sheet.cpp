// The application's one style sheet. Every rule selects on an object name or on one of the
// properties listed in theme.h, so a widget that opts into nothing keeps the platform style.
#include "ui/theme/theme.h"

#include <QList>
#include <QPair>
#include <QString>
#include <algorithm>

namespace vantel {

namespace theme {

namespace {

// Rules with `@name` for the named colours; replaced by their #rrggbb forms.
const char* const kRules = R"(
/* ---- panels ---- */
QFrame[panel="card"] { background: @surface; border: 1px solid @cardOutline; border-radius: 12px; }
QFrame[panel="soft"] { background: @surface; border: 1px solid @softOutline; border-radius: 12px; }
QFrame[panel="plain"] { background: @surface; border-radius: 12px; }
QFrame[panel="form"] { background: @surface; border-radius: 14px; }
QFrame[panel="section"] { background: @surface; border: 1px solid @sectionOutline; border-radius: 16px; }

/* ---- label tones ---- */
QLabel[tone="heading"] { color: @darkBlue; }
QLabel[tone="muted"] { color: @blueGrey; }
QLabel[tone="faint"] { color: @grey; }
QLabel[tone="error"] { color: @red; }
QLabel[tone="success"] { color: @darkGreen; }
QLabel[tone="warning"] { color: @amberText; background: @paleAmber; border: 1px solid @amber; border-radius: 6px; padding: 6px 10px; }
QLabel[tone="onAccent"] { color: @onAccent; background: transparent; }
QLabel[tone="onAccentFaint"] { color: @lightBlue; background: transparent; }
QLabel[chip="keys"] { background: @fieldBg; border: 1px solid @fieldOutline; border-radius: 6px; padding: 3px 10px; color: @darkBlue; }

/* ---- buttons ---- */
QPushButton[button="primary"] { background: @green; color: @onAccent; border: none; border-radius: 10px; }
QPushButton[button="primary"]:hover { background: @greenHover; }
QPushButton[button="info"] { background: @blue; color: @onAccent; border: none; border-radius: 8px; }
QPushButton[button="danger"] { background: @red; color: @onAccent; border: none; border-radius: 6px;
    padding: 8px 18px; font-weight: bold; }
QPushButton[button="danger"]:hover { background: @redHover; }
QPushButton[button="outline"] { background: @surface; color: @blueGrey; border: 1px solid @blueGrey;
    border-radius: 8px; padding: 6px 18px; text-align: center; }
QPushButton[button="outline"]:hover { background: @mutedHover; }
QPushButton[button="chip"] { background: @lightBlue; color: @darkBlue; border: 1px solid @infoOutline;
    border-radius: 15px; padding: 4px 14px; }
#notificationAction { background: transparent; color: @amber; border: none; padding: 4px 12px; }
#notificationAction:hover { text-decoration: underline; }
QPushButton[button="chip"]:hover { background: @infoHover; }
QPushButton[button="action"] { color: @onAccent; border: none; border-radius: 8px; padding: 10px 16px;
    font-weight: bold; text-align: center; }
%ACTIONS%

/* ---- fields ---- (a class in a namespace is selected with -- for ::) */
QLineEdit[field="framed"] { border: 1px solid @fieldOutline; border-radius: 8px; padding: 4px 6px;
    background: @fieldBg; }
QLineEdit[field="framed"]:focus { border: 2px solid @green; }
vantel--MedicineFormField QFrame#fieldBox { background: @surface; border: 1px solid @fieldOutline;
    border-radius: 8px; }
vantel--MedicineFormField QFrame#fieldBox[failed="true"] { border: 1px solid @red; }
vantel--MedicineFormField QFrame#fieldBox > QLabel { color: @blueGrey; border: none; background: transparent; }
vantel--MedicineFormField QLineEdit, vantel--MedicineFormField QPlainTextEdit,
vantel--MedicineFormField QPlainTextEdit QWidget { background: transparent; border: none; }

/* ---- see-through scroll areas and lists; the slim scroll bar ---- */
*[transparent="true"] { background: transparent; }
*[slimScrollBars="true"] QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
*[slimScrollBars="true"] QScrollBar::handle:vertical { background: @scrollHandle; border-radius: 3px;
    min-height: 32px; }
*[slimScrollBars="true"] QScrollBar::add-line:vertical, *[slimScrollBars="true"] QScrollBar::sub-line:vertical {
    height: 0; }
*[slimScrollBars="true"] QScrollBar::add-page:vertical, *[slimScrollBars="true"] QScrollBar::sub-page:vertical {
    background: none; }

/* ---- the dashboard: the sidebar's slate shows behind its list of entries ---- */
#sidebar QScrollArea#sidebarScroll, #sidebar QWidget#sidebarList { background: transparent; }

/* ---- quick search ---- */
#quickSearchPage QFrame#statusBar { background: @lightBlue; border-radius: 10px; }
#quickSearchPage QLabel#matchChip { background: @green; color: @onAccent; border-radius: 9px; padding: 2px 8px; }
#quickSearchPage QFrame#searchCard { background: @surface; border: 2px solid @blue; border-radius: 12px; }
#quickSearchPage QLineEdit#searchField { background: transparent; border: none; }
#quickSearchPage QPushButton[accent="blue"] { background: @blue; border: none; border-radius: 10px; }
#quickSearchPage QPushButton[accent="blue"]:hover { background: %BLUE_DARKER%; }
#quickSearchPage QPushButton[accent="green"] { background: @green; border: none; border-radius: 10px; }
#quickSearchPage QPushButton[accent="green"]:hover { background: %GREEN_DARKER%; }
#quickSearchPage QPushButton[accent="blue"]:focus, #quickSearchPage QPushButton[accent="green"]:focus {
    border: 2px solid @onAccent; }

/* ---- medicine table ---- */
#medicineTablePage QFrame#tableFooter { background: @footerBg; border-bottom-left-radius: 12px;
    border-bottom-right-radius: 12px; }
#medicineTablePage QPushButton#addMedicineButton { padding: 0 20px; }

/* ---- add and edit forms ---- */
#addMedicinePage QPushButton#saveButton { text-align: center; }
#editMedicinePage QPushButton#retryButton { padding: 0 20px; }
#editMedicinePage QPushButton#saveButton { border-radius: 10px; text-align: center; }
#editMedicinePage QPushButton#saveButton:hover { background: @blueHover; }
#editMedicinePage QLabel#kindChip { color: @onAccent; border-radius: 14px; padding: 6px 16px; }
#editMedicinePage QLabel#kindChip[chip="catalogue"] { background: @blue; }
#editMedicinePage QLabel#kindChip[chip="custom"] { background: @purple; }

/* ---- medicine details ---- */
#medicationPage QFrame#sectionDivider { background: @sectionOutline; border: none; }
#medicationPage QLabel[chip="catalogue"] { color: @green; background: @paleTeal; border-radius: 8px;
    padding: 4px 10px; }
#medicationPage QLabel[chip="custom"] { color: @purple; background: @palePurple; border-radius: 8px;
    padding: 4px 10px; }
#medicationPage QLabel[chip="price"] { color: @red; background: @paleRed; border-radius: 8px; padding: 4px 10px; }
#medicationPage QLabel[chip="count"] { color: @onAccent; background: @teal; border-radius: 8px; padding: 4px 10px; }

/* ---- headers of the tables that set their font in code: a header's font does not reach the
   viewport it paints on under an application sheet ---- */
#calculatePage QTableView#receiptTable QHeaderView, #receiptsReportPage QTableView#receiptsTable QHeaderView {
    font-weight: bold; }

/* ---- what an instant update changed ---- */
#updateSummary QPushButton#backToSearchButton, #updateSummary QPushButton#undoUpdateButton { padding: 8px 18px; }

/* ---- management table ---- */
#medicineTablePage QTableView#medicineTable { background: @surface; }
#medicineTablePage QTableView#medicineTable::item { border-bottom: 1px solid @tableRowLine; }
#medicineTablePage QTableView#medicineTable QHeaderView::section { background: @tableHeaderBg; color: @tableHeaderText;
    border: none; padding: 8px 6px; font-weight: bold; }

/* ---- invoice ---- */
#calculatePage QFrame#totalBox { background: @successBg; border: 1px solid @successOutline; border-radius: 10px; }
#calculatePage QPushButton#saveReceiptButton { border-radius: 8px; padding: 6px 18px; text-align: center; }
#calculatePage QPushButton#saveReceiptButton:hover { background: @greenHoverDeep; }

/* ---- receipts report ---- */
#receiptsReportPage QFrame#summaryBanner { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,
    stop:0 @darkBlue, stop:1 @blue); border-radius: 14px; }
#receiptsReportPage QPushButton#retryButton { padding: 8px 22px; }

/* ---- settings ---- */
#settingsPage QFrame#backupBox { background: @lightBlue; border: 1px solid @infoOutline; border-radius: 10px; }

/* ---- price list ---- */
#pricesList QFrame#pricesHeader { background: @darkBlue; border-top-left-radius: 11px;
    border-top-right-radius: 11px; }
#pricesList QFrame#pricesHeader > QLabel { color: @onAccent; padding: 0 6px; }
#pricesList QLabel#pageNumber { background: @darkBlue; color: @onAccent; border-radius: 15px; }

/* ---- instant update ---- */
#instantUpdatePage QFrame#syncCard { background: @surface; border: 1px solid @raisedOutline; border-radius: 16px; }
#instantUpdatePage QFrame#statusBox { background: @contentBg; border: 1px solid @softOutline; border-radius: 10px; }
#instantUpdatePage QPushButton#startButton { background: @green; border: none; border-radius: 10px; }
#instantUpdatePage QPushButton#startButton:hover { background: %GREEN_HOVER_START%; }
#instantUpdatePage QPushButton#startButton:disabled { background: @disabledFill; }
#instantUpdatePage QPushButton#startButton QLabel { color: @onAccent; background: transparent; }
#instantUpdatePage QPushButton#startButton QLabel:disabled { color: @onDisabledFill; }
)";

// Longer names first, so that `@green` does not eat the start of `@greenHover`.
QList<QPair<QString, QColor>> namedColours()
{
    // Each entry pairs a placeholder, written without its at sign, with the colour that replaces
    // it. A colour newly used in the rules needs an entry here as well as its constant in theme.h.
    // If greenHover were left out, the entry for green would still match the start of its
    // placeholder and leave #00a86bHover in the sheet; a name with no shorter relative would stay
    // in the text unreplaced. Entries have to be opaque, because styleSheet writes them with
    // QColor::name, which drops the alpha: the sidebar's white at low opacity would come out as
    // solid #ffffff.
    QList<QPair<QString, QColor>> all{
        {QStringLiteral("greenHoverDeep"), greenHoverDeep},
        {QStringLiteral("greenHover"), greenHover},
        {QStringLiteral("green"), green},
        {QStringLiteral("blueHover"), blueHover},
        {QStringLiteral("blueGrey"), blueGrey},
        {QStringLiteral("blue"), blue},
        {QStringLiteral("darkBlue"), darkBlue},
        {QStringLiteral("darkGreen"), darkGreen},
        {QStringLiteral("redHover"), redHover},
        {QStringLiteral("red"), red},
        {QStringLiteral("teal"), teal},
        {QStringLiteral("purple"), purple},
        {QStringLiteral("amberText"), amberText},
        {QStringLiteral("paleAmber"), paleAmber},
        {QStringLiteral("amber"), amber},
        {QStringLiteral("grey"), grey},
        {QStringLiteral("lightBlue"), lightBlue},
        {QStringLiteral("contentBg"), contentBg},
        {QStringLiteral("onAccent"), onAccent},
        {QStringLiteral("onDisabledFill"), onDisabledFill},
        {QStringLiteral("surface"), surface},
        {QStringLiteral("cardOutline"), cardOutline},
        {QStringLiteral("softOutline"), softOutline},
        {QStringLiteral("sectionOutline"), sectionOutline},
        {QStringLiteral("raisedOutline"), raisedOutline},
        {QStringLiteral("sectionBg"), sectionBg},
        {QStringLiteral("footerBg"), footerBg},
        {QStringLiteral("fieldOutline"), fieldOutline},
        {QStringLiteral("fieldBg"), fieldBg},
        {QStringLiteral("scrollHandle"), scrollHandle},
        {QStringLiteral("disabledFill"), disabledFill},
        {QStringLiteral("successBg"), successBg},
        {QStringLiteral("successOutline"), successOutline},
        {QStringLiteral("infoOutline"), infoOutline},
        {QStringLiteral("infoHover"), infoHover},
        {QStringLiteral("paleTeal"), paleTeal},
        {QStringLiteral("palePurple"), palePurple},
        {QStringLiteral("paleRed"), paleRed},
        {QStringLiteral("mutedHover"), mutedHover},
        {QStringLiteral("tableHeaderBg"), tableHeaderBg},
        {QStringLiteral("tableHeaderText"), tableHeaderText},
        {QStringLiteral("tableRowLine"), tableRowLine},
    };
    // A name that begins another name is the shorter of the two, so sorting by falling length puts
    // it later: greenHoverDeep has 14 letters, greenHover 10 and green 5, and they are replaced in
    // that order. New entries can therefore be added to the list at any position. Two different
    // names of equal length cannot begin one another, so their order does not matter, and the
    // stable sort leaves them as listed. The comparison has to stay strict, since the sort does
    // not allow an element to rank before itself.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    return all;
}

// Filled buttons in the accent their action is known by, a shade darker under the pointer.
QString actionRules()
{
    // These names are the values of the accent property that give an action button its fill. With
    // any other value the button still gets the shared action rule, with its white caption,
    // padding and rounded corners, but no background from here. A new accent needs one entry, and
    // both its resting and hover rules follow from it.
    const QList<QPair<QString, QColor>> accents{
        {QStringLiteral("green"), green}, {QStringLiteral("blue"), blue},     {QStringLiteral("red"), red},
        {QStringLiteral("amber"), amber}, {QStringLiteral("purple"), purple}, {QStringLiteral("blueGrey"), blueGrey},
    };
    QString rules;
    // Two rules come out of each accent, twelve in all.
    for (const auto& [name, colour] : accents) {
        // The first marker appears in both selectors, and arg replaces every occurrence of it.
        // Passing the three values in one call substitutes them in a single pass, so text already
        // inserted is not searched for markers again. The factor 115 divides the colour's HSV
        // brightness by 1.15 and keeps its hue: blue, whose strongest channel is 210, drops to
        // about 183 under the pointer. These rules set nothing but the background, so caption
        // colour and padding come from the shared rule that precedes them in the sheet.
        rules += QStringLiteral("QPushButton[button=\"action\"][accent=\"%1\"] { background: %2; }\n"
                                "QPushButton[button=\"action\"][accent=\"%1\"]:hover { background: %3; }\n")
                     .arg(name, colour.name(), colour.darker(115).name());
    }
    // The text holds finished colour values and no placeholders, so the later replacements in
    // styleSheet leave it as it is.
    return rules;
}

} // namespace

// Turns the rule template into the finished sheet in two stages: first the percent-sign tokens,
// which stand for generated rules and computed shades, then the at-sign names of the theme's
// colours. Nothing is cached, so each call builds the text again from the constants in theme.h.
// The result takes effect when it is set on the application, as apply does.
QString styleSheet()
{
    // The replacements work on this copy, and the template itself stays unchanged for the next
    // call.
    QString sheet = QString::fromUtf8(kRules);
    // The token stands right after the shared rule for action buttons, so the accent rules land
    // beside it.
    sheet.replace(QStringLiteral("%ACTIONS%"), actionRules());
    // Hover shades without a constant of their own are computed here, which keeps them in step
    // when the base colour changes. This one and the next serve the quick search page's accent
    // buttons; their selectors carry the page's object name and so outrank the general action
    // rules for the same accent.
    sheet.replace(QStringLiteral("%BLUE_DARKER%"), blue.darker(115).name());
    sheet.replace(QStringLiteral("%GREEN_DARKER%"), green.darker(115).name());
    // A smaller step than the 115 used above, for the start button of the instant update page:
    // green's strongest channel goes from 168 to about 153 here, against about 146 with 115.
    sheet.replace(QStringLiteral("%GREEN_HOVER_START%"), green.darker(110).name());
    // Relies on the longest-first order from namedColours, because each pass replaces its name
    // wherever it occurs, even inside a longer one. The at sign is part of the searched text, so
    // plain words in the rules stay untouched: the attribute value in accent="blue" survives,
    // while the placeholder for blue becomes #1976d2. Inserted values contain no at sign, so a
    // later pass cannot match anything an earlier one wrote. The list returned by the call lives
    // until the loop ends.
    for (const auto& [name, colour] : namedColours())
        sheet.replace(QLatin1Char('@') + name, colour.name());
    return sheet;
}

} // namespace theme

} // namespace vantel
