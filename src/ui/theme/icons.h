#pragma once
// Material Icons by name, drawn from the Material Icons font (glyphs by code point).
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QLabel;
class QWidget;

namespace vantel {

namespace icons {

// Known names: search, inventory, calculate, cloud_download, trending_up, menu_book, bar_chart,
// settings, local_pharmacy, storage, public, install_desktop, arrow_back, arrow_forward, add, edit,
// delete, close, save, check, sync, refresh, account_circle, business, layers, format_list_numbered,
// qr_code_scanner, healing, info, compare_arrows, broken_image, medical_services, receipt_long,
// remove, backup, medication, image_not_supported, people.
QString glyph(const QString& name);
QFont font(int pixelSize);
QPixmap pixmap(const QString& name, const QColor& color, int size);
QIcon icon(const QString& name, const QColor& color, int size = 24);
// A label showing the glyph as a decoration, hidden from assistive technology (the text beside it
// says what it means).
QLabel* label(const QString& name, const QColor& color, int size, QWidget* parent = nullptr);
// A glyph that means something on its own (a sign, a state): an image with this Arabic name.
QLabel* label(const QString& name, const QColor& color, int size, const QString& accessibleName,
              QWidget* parent = nullptr);

} // namespace icons

} // namespace vantel
