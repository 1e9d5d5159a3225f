/*
 * Moves a medicine row between loose column/value pairs and typed optional fields, driven by one
 * table that pairs each column name with a member pointer. columnNames, fromMap and toMap all walk
 * that table, so its order is the order they hand out, and a column changed there changes in all
 * three. The last two functions decide which catalogue table a record belongs to, from its source
 * first and its original_id second.
 */
#include "data/catalogue/medicine_model.h"

#include <QMetaType>

namespace vantel {

namespace {

// One entry per column, in table order: its name and where the value lives in the record.
struct Field
{
    // Exactly one of the two pointers is set per entry: fromMap and toMap test intMember and
    // otherwise go through textMember unchecked, so an entry with neither would dereference a null
    // member pointer.
    const char* name;
    OptInt MedicineModel::*intMember = nullptr;
    OptText MedicineModel::*textMember = nullptr;
};

constexpr Field kFields[] = {
    {"id", &MedicineModel::id, nullptr},
    {"original_id", &MedicineModel::original_id, nullptr},
    {"name", nullptr, &MedicineModel::name},
    {"arabic", nullptr, &MedicineModel::arabic},
    {"oldprice", nullptr, &MedicineModel::oldprice},
    {"price", nullptr, &MedicineModel::price},
    {"active", nullptr, &MedicineModel::active},
    {"img", nullptr, &MedicineModel::img},
    {"description", nullptr, &MedicineModel::description},
    {"company", nullptr, &MedicineModel::company},
    {"dosage_form", nullptr, &MedicineModel::dosage_form},
    {"units", &MedicineModel::units, nullptr},
    {"barcode", nullptr, &MedicineModel::barcode},
    {"route", nullptr, &MedicineModel::route},
    {"pharmacology", nullptr, &MedicineModel::pharmacology},
    {"sold_times", &MedicineModel::sold_times, nullptr},
    {"Date_updated", nullptr, &MedicineModel::Date_updated},
    {"cosmo", &MedicineModel::cosmo, nullptr},
    {"barcode2", nullptr, &MedicineModel::barcode2},
    {"qrcode", nullptr, &MedicineModel::qrcode},
    {"uses", nullptr, &MedicineModel::uses},
    {"dose", nullptr, &MedicineModel::dose},
    {"custom", &MedicineModel::custom, nullptr},
    {"shortage", &MedicineModel::shortage, nullptr},
};
// Catches a missing or extra entry but not two swapped ones; the order has to be kept by hand.
static_assert(std::size(kFields) == 24);

// Judged by the stored type, not by whether it could convert: the text "5" or the double 5.0 is
// refused for an integer field.
bool isIntegerKind(int typeId)
{
    return typeId == QMetaType::LongLong || typeId == QMetaType::Int || typeId == QMetaType::UInt;
}

QString typeError(const char* column, const char* expected, const QVariant& value)
{
    return QStringLiteral("type error: column '%1' expects %2, got %3")
        .arg(QLatin1String(column), QLatin1String(expected),
             QLatin1String(value.metaType().name() ? value.metaType().name() : "unknown"));
}

} // namespace

const QStringList& MedicineModel::columnNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const Field& f : kFields)
            list << QLatin1String(f.name);
        return list;
    }();
    return names;
}

std::optional<MedicineModel> MedicineModel::fromMap(const QVariantMap& map, QString* error)
{
    MedicineModel record;
    for (const Field& f : kFields) {
        const auto it = map.constFind(QLatin1String(f.name));
        // Skipping leaves the optional empty, so a missing key and a null value end up the same.
        if (it == map.constEnd() || it->isNull())
            continue; // absent
        const QVariant& value = *it;
        const int typeId = value.typeId();
        if (f.intMember) {
            if (!isIntegerKind(typeId)) {
                if (error)
                    *error = typeError(f.name, "an integer", value);
                return std::nullopt;
            }
            record.*(f.intMember) = value.toLongLong();
        } else {
            if (typeId != QMetaType::QString) {
                if (error)
                    *error = typeError(f.name, "text", value);
                return std::nullopt;
            }
            record.*(f.textMember) = value.toString();
        }
    }
    return record;
}

ColumnList MedicineModel::toMap() const
{
    ColumnList out;
    out.reserve(24);
    for (const Field& f : kFields) {
        QVariant value;
        // Integers go out as qlonglong, a kind fromMap accepts, so the values can be read back
        // without a type error.
        if (f.intMember) {
            if (const OptInt& v = this->*(f.intMember))
                value = QVariant::fromValue<qlonglong>(*v);
        } else if (const OptText& v = this->*(f.textMember)) {
            value = QVariant(*v);
        }
        out.append({QLatin1String(f.name), value});
    }
    return out;
}

CatalogueTable MedicineModel::table() const
{
    if (source)
        return *source;
    // Without a source, original_id 0 gives Custom, while 57 or an absent one gives Druglist.
    return original_id.has_value() && *original_id == 0 ? CatalogueTable::Custom : CatalogueTable::Druglist;
}

qint64 MedicineModel::tableOriginalId() const
{
    if (table() == CatalogueTable::Custom)
        return 0;
    // A record with source Druglist and original_id 0 yields -1, since 0 would address
    // custom_druglist.
    return original_id.value_or(0) != 0 ? *original_id : -1;
}

} // namespace vantel
