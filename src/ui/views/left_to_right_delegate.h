#pragma once
// Latin texts, codes, dates and amounts inside a right-to-left table: laid out right to left,
// "2026-12-13 04:05 PM" would read "PM 04:05 2026-12-13" and "42 L.E" would be cut at its start.
#include <QStyledItemDelegate>

namespace vantel {

class LeftToRightDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // A non-empty `alignment` replaces the cell's own (TextAlignmentRole).
    explicit LeftToRightDelegate(QObject* parent = nullptr, Qt::Alignment alignment = {});

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    Qt::Alignment _alignment;
};

} // namespace vantel
