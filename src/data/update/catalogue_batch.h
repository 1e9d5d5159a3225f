#pragma once
// Records of the full-catalogue answer as the parser hands them on: a few thousand rows at a time,
// their texts kept as the UTF-8 bytes SQLite binds, without a QString per field.
#include "data/catalogue/medicine_model.h"

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <memory>
#include <vector>

namespace vantel {

namespace cataloguesync {

// One of the 23 columns written per medicine (all but `id`), in table order, with the record field
// it comes from: integer columns name `intField`, text columns `textField`.
struct Column
{
    const char* name;
    OptInt MedicineModel::*intField = nullptr;
    OptText MedicineModel::*textField = nullptr;
    bool zeroWhenAbsent = false;
};
inline constexpr int kColumnCount = 23;
const std::array<Column, kColumnCount>& columns();

class RowBatch
{
public:
    // A field: NULL, an integer, or `length` bytes of text at `value` in the batch's text.
    struct Cell
    {
        static constexpr qint32 null = -1;
        static constexpr qint32 integer = -2;
        qint64 value = 0;
        qint32 length = null;
        bool isNull() const { return length == null; }
        bool isInteger() const { return length == integer; }
    };

    qsizetype rows() const { return qsizetype(_cells.size()) / kColumnCount; }
    const Cell& cell(qsizetype row, int column) const { return _cells[size_t(row * kColumnCount + column)]; }
    QByteArrayView text(const Cell& c) const { return QByteArrayView(_text.constData() + c.value, c.length); }
    OptInt integerAt(qsizetype row, int column) const;
    OptText textAt(qsizetype row, int column) const;

    // ---- filling ----
    void reserve(qsizetype rows, qsizetype textBytes);
    // Starts a row of NULL fields; the set* calls below fill the row last started.
    void startRow();
    void setNull(int column);
    void setInteger(int column, qint64 value);
    void setText(int column, const char* data, qsizetype size);
    bool lastRowHasInteger(int column) const;

    void appendRecord(const MedicineModel& record);
    MedicineModel record(qsizetype row) const;

private:
    Cell& _last(int column) { return _cells[_cells.size() - kColumnCount + size_t(column)]; }

    QByteArray _text;
    std::vector<Cell> _cells;
};
using BatchPtr = std::shared_ptr<const RowBatch>;

} // namespace cataloguesync

} // namespace vantel
