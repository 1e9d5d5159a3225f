#pragma once
// Colours and fonts of the application, derived from the seed green in the Material 3 spirit.
#include <QColor>
#include <QFont>

class QApplication;

namespace theme {

inline const QColor green{0x00, 0xA8, 0x6B};     // seed 0xFF00A86B: primary, selection, success
inline const QColor slate{0x1E, 0x29, 0x3B};     // sidebar background
inline const QColor contentBg{0xF5, 0xF7, 0xFA}; // very light grey content area
inline const QColor lightBlue{0xE3, 0xF2, 0xFD}; // status bar, tiles
inline const QColor lightCyan{0xE0, 0xF7, 0xFA}; // result cards
inline const QColor blue{0x19, 0x76, 0xD2};
inline const QColor darkBlue{0x0D, 0x47, 0xA1};
inline const QColor red{0xD3, 0x2F, 0x2F};
inline const QColor darkGreen{0x1B, 0x5E, 0x20};
inline const QColor teal{0x00, 0x96, 0x88};
inline const QColor blueGrey{0x60, 0x7D, 0x8B};
inline const QColor purple{0x7B, 0x1F, 0xA2};
inline const QColor amber{0xFF, 0xA0, 0x00};
inline const QColor grey{0x75, 0x75, 0x75};
inline const QColor lightGrey{0xEE, 0xEE, 0xEE};
// Texts, outlines and fills of cards, rows and badges in the item views.
inline const QColor cardText{0x37, 0x47, 0x4F};          // body text of the quick search card
inline const QColor cardDetail{0x45, 0x5A, 0x64};        // the calculator card's units line
inline const QColor cardOutline{0xB2, 0xEB, 0xF2};       // the calculator card's border
inline const QColor cardOutlineStrong{0x80, 0xDE, 0xEA}; // a category's medicine card border
inline const QColor darkText{0x21, 0x21, 0x21};          // the calculator card's Arabic name
inline const QColor secondaryText{0x42, 0x42, 0x42};     // Arabic names and dates in lists
inline const QColor evenRow{0xF7, 0xF8, 0xFA};           // every other row of the price list
inline const QColor rowSeparator{0xE6, 0xE8, 0xEC};      // the line under a price list row
inline const QColor customBadge{0xF3, 0xE5, 0xF5};       // kind badge of user-added medicines

// Palette from the seed colour, RTL, "Segoe UI" with Arabic-capable fallbacks.
void apply(QApplication& app);
// The application font ("Segoe UI" → Noto Sans Arabic → Noto Sans) at a point size.
QFont font(qreal pointSize, bool bold = false);

} // namespace theme
