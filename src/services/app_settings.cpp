/*
 * Reads and writes the program's preferences, and resolves service addresses and credentials from
 * environment variables or built-in defaults. Nothing is cached here: a reader opens its own
 * QSettings and sees what was last saved, and a saver writes, syncs and returns whether the store
 * took it. QSettings finds its store from the application's organisation and name, so these must
 * be set before the preferences are used.
 */
#include "services/app_settings.h"

#include <QSettings>
#include <QtGlobal>

namespace vantel {

namespace appsettings {

namespace {

// An address setting: the variable wins when it holds something, an empty one is ignored.
QString addressSetting(const char* variable, const char* builtIn)
{
    // Trimmed before the test, so a variable holding only spaces counts as empty too.
    const QString value = qEnvironmentVariable(variable).trimmed();
    return value.isEmpty() ? QString::fromUtf8(builtIn).trimmed() : value;
}

// A credential: a variable that is set wins even when empty, so analytics can be switched off.
QString credentialSetting(const char* variable, const char* builtIn)
{
    if (qEnvironmentVariableIsSet(variable))
        return qEnvironmentVariable(variable).trimmed();
    return QString::fromUtf8(builtIn).trimmed();
}

} // namespace

QString priceServiceUrl()
{
    QString url = addressSetting("VANTEL_PRICE_SERVICE_URL", VANTEL_DEFAULT_PRICE_SERVICE_URL);
    // Cuts every trailing slash, not just one, so "host:8080//" gives "host:8080" and a path
    // starting with "/" can be appended.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString ga4Host() { return addressSetting("VANTEL_GA4_HOST", VANTEL_DEFAULT_GA4_HOST); }

QString ga4MeasurementId() { return credentialSetting("VANTEL_GA4_MEASUREMENT_ID", VANTEL_DEFAULT_GA4_MEASUREMENT_ID); }

QString ga4ApiSecret() { return credentialSetting("VANTEL_GA4_API_SECRET", VANTEL_DEFAULT_GA4_API_SECRET); }

QString appVersion() { return QStringLiteral(VANTEL_VERSION); }

QString sharedDatabaseUrl()
{
    const QString variable = qEnvironmentVariable("VANTEL_DATABASE_URL").trimmed();
    if (!variable.isEmpty())
        return variable;
    return QSettings().value(QStringLiteral("shared_database/url")).toString().trimmed();
}

bool saveSharedDatabaseUrl(const QString& url)
{
    QSettings settings;
    // An empty address drops the key; sharedDatabaseUrl then returns an empty string unless the
    // variable is set.
    if (url.isEmpty())
        settings.remove(QStringLiteral("shared_database/url"));
    else
        settings.setValue(QStringLiteral("shared_database/url"), url);
    // QSettings may hold writes back; sync pushes them out so that status can report a failed
    // write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

ScanAdds scanAdds()
{
    // Only the exact text "unit" selects Unit; a missing or unknown value is Pack.
    return QSettings().value(QStringLiteral("calculator/scan_adds")).toString() == QLatin1String("unit")
               ? ScanAdds::Unit
               : ScanAdds::Pack;
}

bool saveScanAdds(ScanAdds adds)
{
    QSettings settings;
    settings.setValue(QStringLiteral("calculator/scan_adds"),
                      adds == ScanAdds::Unit ? QStringLiteral("unit") : QStringLiteral("pack"));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

namespace {

const QString kUndoGroup = QStringLiteral("last_update_undo");

} // namespace

std::optional<UpdateUndo> lastUpdateUndo()
{
    QSettings settings;
    settings.beginGroup(kUndoGroup);
    UpdateUndo undo{settings.value(QStringLiteral("backup")).toString(),
                    settings.value(QStringLiteral("batch")).toString(),
                    settings.value(QStringLiteral("date_before")).toString()};
    // The backup path decides whether an undo exists, so one saved with an empty path reads back
    // as none.
    if (undo.backupPath.isEmpty())
        return std::nullopt;
    return undo;
}

bool saveLastUpdateUndo(const UpdateUndo& undo)
{
    QSettings settings;
    settings.beginGroup(kUndoGroup);
    settings.setValue(QStringLiteral("backup"), undo.backupPath);
    settings.setValue(QStringLiteral("batch"), undo.batch);
    settings.setValue(QStringLiteral("date_before"), undo.dateBefore);
    settings.endGroup();
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool forgetLastUpdateUndo()
{
    QSettings settings;
    // Removing the group's name removes the keys under it, all three at once.
    settings.remove(kUndoGroup);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

namespace {

// These names are what the preferences store holds; changing one hides the values saved under the
// old name.
const QString kPharmacyGroup = QStringLiteral("pharmacy_print");
const QString kName = QStringLiteral("name");
const QString kAddress = QStringLiteral("address");
const QString kPhone = QStringLiteral("phone");
const QString kFooter = QStringLiteral("footer");
const QString kPaper = QStringLiteral("paper");
const QString kPrinter = QStringLiteral("printer");

} // namespace

QString paperKey(Paper paper)
{
    switch (paper) {
    case Paper::Roll58:
        return QStringLiteral("roll58");
    case Paper::Roll80:
        return QStringLiteral("roll80");
    case Paper::A4:
        return QStringLiteral("a4");
    }
    return QStringLiteral("roll80");
}

Paper paperFromKey(const QString& key)
{
    // A paper added to the enum must be added to this list as well, or its key would be stored by
    // paperKey but read back as Roll80.
    for (Paper paper : {Paper::Roll58, Paper::Roll80, Paper::A4}) {
        if (paperKey(paper) == key)
            return paper;
    }
    return Paper::Roll80;
}

PharmacyDetails pharmacyDetails()
{
    QSettings settings;
    settings.beginGroup(kPharmacyGroup);
    PharmacyDetails details;
    details.name = settings.value(kName).toString();
    details.address = settings.value(kAddress).toString();
    details.phone = settings.value(kPhone).toString();
    details.footer = settings.value(kFooter).toString();
    // Before the first save the key is empty, matches no paper and gives Roll80.
    details.paper = paperFromKey(settings.value(kPaper).toString());
    details.printer = settings.value(kPrinter).toString();
    return details;
}

bool savePharmacyDetails(const PharmacyDetails& details)
{
    QSettings settings;
    settings.beginGroup(kPharmacyGroup);
    settings.setValue(kName, details.name);
    settings.setValue(kAddress, details.address);
    settings.setValue(kPhone, details.phone);
    settings.setValue(kFooter, details.footer);
    settings.setValue(kPaper, paperKey(details.paper));
    settings.setValue(kPrinter, details.printer);
    settings.endGroup();
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool saveLastPrinter(const QString& printer)
{
    QSettings settings;
    // With no group open the full key is spelled out: "pharmacy_print/printer", the same entry
    // pharmacyDetails reads inside its group.
    settings.setValue(kPharmacyGroup + QStringLiteral("/") + kPrinter, printer);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QList<Qt::DayOfWeek> weekendDays()
{
    const QStringList stored = QSettings().value(QStringLiteral("calendar/weekend")).toStringList();
    QList<Qt::DayOfWeek> days;
    for (const QString& text : stored) {
        bool ok = false;
        const int day = text.trimmed().toInt(&ok);
        // Non-numeric, out-of-range and repeated entries are skipped: "7", " 1", "9", "7" gives
        // Sunday and Monday.
        if (ok && day >= Qt::Monday && day <= Qt::Sunday && !days.contains(Qt::DayOfWeek(day)))
            days << Qt::DayOfWeek(day);
    }
    // An empty result, from no setting or no usable entry, falls back to the default, so a week
    // without a weekend cannot be set.
    if (days.isEmpty())
        days = {Qt::Friday, Qt::Saturday};
    return days;
}

} // namespace appsettings

} // namespace vantel
