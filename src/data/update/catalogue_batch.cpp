#include "data/update/catalogue_batch.h"

namespace vantel {

namespace cataloguesync {

const std::array<Column, kColumnCount>& columns()
{
    using M = MedicineModel;
    static const std::array<Column, kColumnCount> list{{
        {"original_id", &M::original_id},
        {"name", nullptr, &M::name},
        {"arabic", nullptr, &M::arabic},
        {"oldprice", nullptr, &M::oldprice},
        {"price", nullptr, &M::price},
        {"active", nullptr, &M::active},
        {"img", nullptr, &M::img},
        {"description", nullptr, &M::description},
        {"company", nullptr, &M::company},
        {"dosage_form", nullptr, &M::dosage_form},
        {"units", &M::units},
        {"barcode", nullptr, &M::barcode},
        {"route", nullptr, &M::route},
        {"pharmacology", nullptr, &M::pharmacology},
        {"sold_times", &M::sold_times},
        {"Date_updated", nullptr, &M::Date_updated},
        {"cosmo", &M::cosmo},
        {"barcode2", nullptr, &M::barcode2},
        {"qrcode", nullptr, &M::qrcode},
        {"uses", nullptr, &M::uses},
        {"dose", nullptr, &M::dose},
        {"custom", &M::custom, nullptr, true},
        {"shortage", &M::shortage, nullptr, true},
    }};
    return list;
}

OptInt RowBatch::integerAt(qsizetype row, int column) const
{
    const Cell& c = cell(row, column);
    return c.isInteger() ? OptInt(c.value) : std::nullopt;
}

OptText RowBatch::textAt(qsizetype row, int column) const
{
    const Cell& c = cell(row, column);
    if (c.length < 0)
        return std::nullopt;
    return QString::fromUtf8(text(c));
}

void RowBatch::reserve(qsizetype rows, qsizetype textBytes)
{
    _cells.reserve(size_t(rows * kColumnCount));
    _text.reserve(textBytes);
}

void RowBatch::startRow() { _cells.resize(_cells.size() + kColumnCount); }

void RowBatch::setNull(int column) { _last(column) = Cell{}; }

void RowBatch::setInteger(int column, qint64 value) { _last(column) = Cell{value, Cell::integer}; }

void RowBatch::setText(int column, const char* data, qsizetype size)
{
    _last(column) = Cell{_text.size(), qint32(size)};
    _text.append(data, size);
}

bool RowBatch::lastRowHasInteger(int column) const
{
    return _cells[_cells.size() - kColumnCount + size_t(column)].isInteger();
}

void RowBatch::appendRecord(const MedicineModel& record)
{
    startRow();
    const auto& cols = columns();
    for (int i = 0; i < kColumnCount; ++i) {
        const Column& c = cols[size_t(i)];
        if (c.intField) {
            if (const OptInt& v = record.*(c.intField))
                setInteger(i, *v);
        } else if (const OptText& v = record.*(c.textField)) {
            const QByteArray utf8 = v->toUtf8();
            setText(i, utf8.constData(), utf8.size());
        }
    }
}

MedicineModel RowBatch::record(qsizetype row) const
{
    MedicineModel record;
    const auto& cols = columns();
    for (int i = 0; i < kColumnCount; ++i) {
        const Column& c = cols[size_t(i)];
        if (c.intField)
            record.*(c.intField) = integerAt(row, i);
        else
            record.*(c.textField) = textAt(row, i);
    }
    return record;
}

} // namespace cataloguesync

} // namespace vantel
