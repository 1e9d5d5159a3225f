#pragma once
// Colours and fonts of the application, derived from the seed green in the Material 3 spirit.
//
// Every colour the program paints with is named here by its role. Pages do not carry style sheets:
// `apply` installs one application style sheet built from these colours, and widgets opt into its
// looks with object names and a few dynamic properties:
//   panel="card|soft|plain|form|section"   framed surfaces (QFrame and subclasses)
//   button="primary|info|danger|outline|chip|action" (+ accent="<name>" for action buttons)
//   tone="heading|muted|faint|error|success|onAccent|onAccentFaint"   label text colours
//   chip="catalogue|custom|price|count|keys"   small rounded badges (keys: a shortcut's key cap)
//   field="framed"   a search field in a rounded frame
//   failed=true   a form field's box while its check fails
//   transparent=true   scroll areas and lists that show the page behind them
//   slimScrollBars=true   the slim vertical scroll bar of the catalogue pages' cards
// Page-specific pieces (a page's banner, its one box) are selected by object name inside the page's
// own object name. Under an application style sheet a widget no longer inherits a palette or font
// set on its parent: set them on the widget that paints with them, or give it a look here.
#include <QColor>
#include <QFont>
#include <QVariant>

class QApplication;
class QWidget;

namespace vantel {

namespace theme {

// ---- the seed and its named accents ----
inline const QColor green{0x00, 0xA8, 0x6B};     // seed 0xFF00A86B: primary, selection, success
inline const QColor slate{0x1E, 0x29, 0x3B};     // sidebar background
inline const QColor contentBg{0xF5, 0xF7, 0xFA}; // very light grey content area
inline const QColor lightBlue{0xE3, 0xF2, 0xFD}; // status bar, tiles, info boxes
inline const QColor lightCyan{0xE0, 0xF7, 0xFA}; // result cards
inline const QColor blue{0x19, 0x76, 0xD2};
inline const QColor darkBlue{0x0D, 0x47, 0xA1};
inline const QColor red{0xD3, 0x2F, 0x2F};
inline const QColor darkGreen{0x1B, 0x5E, 0x20};
inline const QColor teal{0x00, 0x96, 0x88};
inline const QColor blueGrey{0x60, 0x7D, 0x8B};
inline const QColor purple{0x7B, 0x1F, 0xA2};
inline const QColor amber{0xFF, 0xA0, 0x00};
inline const QColor amberText{0x8D, 0x5A, 0x00}; // text of an amber warning, readable on paleAmber
inline const QColor paleAmber{0xFF, 0xF8, 0xE1}; // background of an amber warning
inline const QColor grey{0x75, 0x75, 0x75};
inline const QColor lightGrey{0xEE, 0xEE, 0xEE};

// ---- text ----
inline const QColor onAccent{0xFF, 0xFF, 0xFF};        // text and icons on a filled accent
inline const QColor ink{0x21, 0x21, 0x21};             // main text of cards and details
inline const QColor inkSoft{0x37, 0x47, 0x4F};         // secondary strong text, table headers
inline const QColor inkMuted{0x45, 0x5A, 0x64};        // small print beside strong text
inline const QColor inkListRow{0x42, 0x42, 0x42};      // figures of list rows
inline const QColor disabledText{0x9E, 0x9E, 0x9E};    // disabled captions, secondary text on the slate
inline const QColor disabledIcon{0xBD, 0xBD, 0xBD};    // disabled icons, idle sidebar icons
inline const QColor placeholderIcon{0xB0, 0xBE, 0xC5}; // large icons of empty states

// ---- surfaces and their borders ----
inline const QColor surface{0xFF, 0xFF, 0xFF};        // cards, fields, tables
inline const QColor cardOutline{0xE0, 0xE0, 0xE0};    // hairline around cards; the content divider
inline const QColor softOutline{0xE3, 0xE8, 0xEF};    // hairline of the price list and status boxes
inline const QColor sectionOutline{0xE3, 0xE8, 0xEC}; // hairline of the details cards and their dividers
inline const QColor raisedOutline{0xDD, 0xE3, 0xEA};  // hairline of a card standing alone on a page
inline const QColor sectionBg{0xF7, 0xFA, 0xFC};      // a card inside a card
inline const QColor footerBg{0xF5, 0xF5, 0xF5};       // footers under tables; faint text on grey
inline const QColor pictureBg{0xF3, 0xF6, 0xF4};      // behind a medicine's picture
inline const QColor fieldOutline{0xB0, 0xBE, 0xC5};   // resting border of input boxes
inline const QColor fieldBg{0xFA, 0xFA, 0xFA};        // inside a framed search field
inline const QColor scrollHandle{0xC5, 0xCC, 0xD3};   // the slim scroll bar's handle
inline const QColor disabledFill{0xBD, 0xBD, 0xBD};   // a disabled filled button
inline const QColor onDisabledFill = footerBg;        // its caption
inline const QColor snackbarBg{0x32, 0x32, 0x32};     // the default notification bar

// ---- tints: pale backgrounds and borders of coloured boxes and badges ----
inline const QColor successBg{0xE8, 0xF5, 0xE9};
inline const QColor successOutline{0xA5, 0xD6, 0xA7};
inline const QColor infoOutline{0x90, 0xCA, 0xF9}; // around light blue boxes and chips
inline const QColor infoHover{0xBB, 0xDE, 0xFB};
inline const QColor paleTeal{0xE0, 0xF2, 0xF1};
inline const QColor palePurple{0xF3, 0xE5, 0xF5};
inline const QColor paleBlue = lightBlue;
inline const QColor paleRed{0xFF, 0xEB, 0xEE};
inline const QColor paleCyanOutline{0xB2, 0xEB, 0xF2}; // hairline of cyan cards
inline const QColor cyanOutline{0x80, 0xDE, 0xEA};     // border of cyan list cards
inline const QColor mutedHover{0xEC, 0xEF, 0xF1};      // hover of an outlined grey button

// ---- hover shades of the filled buttons ----
inline const QColor greenHover{0x00, 0x96, 0x60};
inline const QColor greenHoverDeep{0x00, 0x8F, 0x5B};
inline const QColor blueHover{0x15, 0x65, 0xC0};
inline const QColor redHover{0xB7, 0x1C, 0x1C};

// ---- lists and tables ----
inline const QColor tableHeaderBg = lightGrey;
inline const QColor tableHeaderText = inkSoft;
inline const QColor tableRowLine = lightGrey;
inline const QColor listEvenRow{0xF7, 0xF8, 0xFA};
inline const QColor listSeparator{0xE6, 0xE8, 0xEC};

// ---- on the slate sidebar: white at low opacities ----
inline const QColor sidebarDivider{0xFF, 0xFF, 0xFF, 0x1F};
inline const QColor sidebarSelected{0xFF, 0xFF, 0xFF, 0x1A};
inline const QColor sidebarHover{0xFF, 0xFF, 0xFF, 0x0D};

// The slim vertical scroll bar as rules of its own, for a widget that still carries a style sheet
// (the `slimScrollBars` property gives the same look through the application sheet).
inline constexpr const char* slimScrollBarRules =
    "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
    "QScrollBar::handle:vertical { background: #C5CCD3; border-radius: 3px; min-height: 32px; }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }";

// Palette and style sheet from the named colours, RTL, "Segoe UI" with Arabic-capable fallbacks.
void apply(QApplication& app);
// The application's one style sheet.
QString styleSheet();
// The application font ("Segoe UI" → Noto Sans Arabic → Noto Sans) at a point size.
QFont font(qreal pointSize, bool bold = false);

// Sets a property the style sheet selects on. A property changed after the widget was first
// shown takes effect only when the widget is polished again, which this does.
void setStyleProperty(QWidget* widget, const char* name, const QVariant& value);

} // namespace theme

} // namespace vantel
