#pragma once
// One row of druglist / custom_druglist. Every field may be absent (SQL NULL).
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace vantel {

using OptInt = std::optional<qint64>;
using OptText = std::optional<QString>;
// Column name → value, in column order (QVariantMap would sort the keys).
using ColumnList = QList<QPair<QString, QVariant>>;

// The two catalogue tables a medicine can live in.
enum class CatalogueTable { Druglist, Custom };

struct MedicineModel
{
    OptInt id;
    OptInt original_id;
    OptText name;
    OptText arabic;
    OptText oldprice;
    OptText price;
    OptText active;
    OptText img;
    OptText description;
    OptText company;
    OptText dosage_form;
    OptInt units;
    OptText barcode;
    OptText route;
    OptText pharmacology;
    OptInt sold_times;
    OptText Date_updated;
    OptInt cosmo;
    OptText barcode2;
    OptText qrcode;
    OptText uses;
    OptText dose;
    OptInt custom;
    OptInt shortage;

    // The table the record was read from: set by the listings and the single-record read, absent
    // for a record built from a map, a form or the price service. When known it, and not
    // original_id, says where the record lives (the price service may send an original_id of 0,
    // and a user's own medicine may have none).
    std::optional<CatalogueTable> source;

    // The 24 catalogue column names, in table order.
    static const QStringList& columnNames();

    // Takes values without conversion: integers (qlonglong/int) into integer fields, QString into
    // text fields; null/missing → absent. Any other kind is a type error: returns nullopt and,
    // when `error` is given, a description naming the column.
    static std::optional<MedicineModel> fromMap(const QVariantMap& map, QString* error = nullptr);

    // Exactly the 24 keys in column order; absent fields as null QVariant.
    ColumnList toMap() const;

    // The record's table: its source when known; otherwise original_id 0 means a user-added
    // medicine (custom_druglist) and anything else, absent too, druglist.
    CatalogueTable table() const;
    bool isCustom() const { return table() == CatalogueTable::Custom; }

    // The value pages pass as `originalId` to address this record's own table: 0 for a custom
    // record; for a druglist record its original_id, or -1 when that is absent or 0 (a druglist
    // row must never be taken for a custom one).
    qint64 tableOriginalId() const;
};

} // namespace vantel

Q_DECLARE_METATYPE(vantel::MedicineModel)
