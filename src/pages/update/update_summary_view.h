#pragma once
// What an instant update changed, shown on its page once the catalogue is replaced: the counts
// (added, removed, up, down, unchanged), the searchable and sortable list of the changes, and the
// way back ("تراجع عن التحديث").
#include "data/update/catalogue_changes.h"

#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace vantel {

class UpdateChangesFilter;
class UpdateChangesModel;

class UpdateSummaryView : public QWidget
{
    Q_OBJECT
public:
    enum class UndoState { Offered, Running, Done };

    explicit UpdateSummaryView(QWidget* parent = nullptr);

    void setSummary(std::shared_ptr<const cataloguechanges::Summary> summary);
    void setHeadline(const QString& text, const char* tone);
    void setUndoState(UndoState state);

    QTableView* table() const { return _table; }
    QLineEdit* searchField() const { return _search; }
    QPushButton* undoButton() const { return _undo; }
    QPushButton* backButton() const { return _back; }
    // The number shown on a tile ("added", "removed", "up", "down", "unchanged", "other").
    QString countText(const QString& tile) const;

signals:
    void undoRequested();
    void backRequested();

private:
    QWidget* _tile(const QString& name, const QString& caption, const QString& icon, const QColor& colour);

    UpdateChangesModel* _model = nullptr;
    UpdateChangesFilter* _filter = nullptr;
    QLabel* _headline = nullptr;
    QLineEdit* _search = nullptr;
    QTableView* _table = nullptr;
    QLabel* _listCount = nullptr;
    QPushButton* _undo = nullptr;
    QPushButton* _back = nullptr;
    QWidget* _otherTile = nullptr;
};

} // namespace vantel
