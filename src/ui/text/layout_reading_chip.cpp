/*
 * Wraps one button in a row that appears only while there is an alternative reading to report.
 * setReading() drives both the label and the visibility, and a click is passed straight on as
 * asTypedRequested(), so the owner decides what to search.
 */
#include "ui/text/layout_reading_chip.h"

#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace vantel {

LayoutReadingChip::LayoutReadingChip(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("layoutReadingChip"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(0);
    _button = new QPushButton(this);
    _button->setObjectName(QStringLiteral("layoutReadingButton"));
    _button->setProperty("button", QStringLiteral("chip"));
    _button->setCursor(Qt::PointingHandCursor);
    _button->setFont(theme::font(10, true));
    _button->setToolTip(QStringLiteral("اضغط للبحث بالنص كما كُتب"));
    connect(_button, &QPushButton::clicked, this, &LayoutReadingChip::asTypedRequested);
    row->addWidget(_button);
    row->addStretch(1);
    // Starts explicitly hidden, so showing the parent does not reveal a chip without text.
    setVisible(false);
}

void LayoutReadingChip::setReading(const QString& reading)
{
    // An empty reading keeps the old label, which is hidden along with the chip.
    if (!reading.isEmpty()) {
        _button->setText(QStringLiteral("بحث عن: ") + reading);
        _button->setAccessibleName(_button->text());
    }
    setVisible(!reading.isEmpty());
}

} // namespace vantel
