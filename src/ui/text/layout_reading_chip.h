#pragma once
// Shown under the quick search field when the results are those of the text's reading on the
// other keyboard layout: says which text was searched ("بحث عن: paracetamol"); a click asks for
// the text as typed again. Hidden while the text as typed answers.
#include <QWidget>

class QPushButton;

namespace vantel {

class LayoutReadingChip : public QWidget
{
    Q_OBJECT
public:
    explicit LayoutReadingChip(QWidget* parent = nullptr);
    // Empty hides the chip.
    void setReading(const QString& reading);
    QPushButton* button() const { return _button; }

signals:
    void asTypedRequested();

private:
    QPushButton* _button = nullptr;
};

} // namespace vantel
