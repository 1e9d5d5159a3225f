/*
 * Lets the base class fill the option from the model first, then overrides its direction and, if
 * one was given, its alignment.
 */
#include "ui/views/left_to_right_delegate.h"

namespace vantel {

LeftToRightDelegate::LeftToRightDelegate(QObject* parent, Qt::Alignment alignment)
    : QStyledItemDelegate(parent)
    , _alignment(alignment)
{
}

void LeftToRightDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->direction = Qt::LeftToRight;
    if (_alignment)
        option->displayAlignment = _alignment;
}

} // namespace vantel
