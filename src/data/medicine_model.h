#pragma once
// One row of druglist / custom_druglist. Every field may be absent (SQL NULL).
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

using OptInt = std::optional<qint64>;
using OptText = std::optional<QString>;
// Column name → value, in column order (QVariantMap would sort the keys).
using ColumnList = QList<QPair<QString, QVariant>>;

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

    // The 24 catalogue column names, in table order.
    static const QStringList& columnNames();

    // Takes values without conversion: integers (qlonglong/int) into integer fields, QString into
    // text fields; null/missing → absent. Any other kind is a type error: returns nullopt and,
    // when `error` is given, a description naming the column.
    static std::optional<MedicineModel> fromMap(const QVariantMap& map, QString* error = nullptr);

    // Exactly the 24 keys in column order; absent fields as null QVariant.
    ColumnList toMap() const;

    // original_id 0 means a user-added medicine (custom_druglist); anything else, absent too, druglist.
    bool isCustom() const { return original_id.has_value() && *original_id == 0; }

    // The value pages pass as `originalId` to address this record's own table: original_id itself,
    // or -1 when it is absent (a druglist row without a source id must never be taken for a custom one).
    qint64 tableOriginalId() const { return original_id.value_or(-1); }
};

Q_DECLARE_METATYPE(MedicineModel)
