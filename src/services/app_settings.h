#pragma once
// Settings with built-in defaults (CMake cache) that environment variables override:
// VANTEL_PRICE_SERVICE_URL, VANTEL_DATABASE_URL, VANTEL_GA4_HOST, VANTEL_GA4_MEASUREMENT_ID, VANTEL_GA4_API_SECRET.
#include <QList>
#include <QString>
#include <optional>

namespace vantel {

namespace appsettings {

// The paper an invoice is printed on: a thermal roll (the page as long as the invoice) or A4.
enum class Paper { Roll58, Roll80, A4 };

// The pharmacy's own details at the top and bottom of a printed invoice, and the paper and
// printer last chosen. Kept with the other preferences (QSettings).
struct PharmacyDetails
{
    QString name;
    QString address;
    QString phone;
    QString footer; // e.g. the return policy, under the invoice
    Paper paper = Paper::Roll80;
    QString printer; // "" until one was used
};

PharmacyDetails pharmacyDetails();
// False when the preferences store could not be written.
bool savePharmacyDetails(const PharmacyDetails& details);
// Only the printer: remembered after a print, the rest left as saved.
bool saveLastPrinter(const QString& printer);
// The stored key of a paper and back; an unknown key is the 80 mm roll.
QString paperKey(Paper paper);
Paper paperFromKey(const QString& key);

// What undoes the last instant update: the copy made just before it, the stamp of its price-history
// rows and the update date shown before it. Kept with the preferences until the next update or
// the undo, so the undo is still offered after the page was left or the program restarted.
struct UpdateUndo
{
    QString backupPath;
    QString batch;
    QString dateBefore;
};
std::optional<UpdateUndo> lastUpdateUndo(); // nothing when none is kept
// False when the preferences store could not be written.
bool saveLastUpdateUndo(const UpdateUndo& undo);
bool forgetLastUpdateUndo();

// What one scan of a barcode adds to the invoice: a whole pack (unless set otherwise) or one unit.
enum class ScanAdds { Pack, Unit };
ScanAdds scanAdds();
// False when the preferences store could not be written.
bool saveScanAdds(ScanAdds adds);

QString priceServiceUrl(); // scheme + host (+ port), no trailing "/"
QString ga4Host();
QString ga4MeasurementId();
QString ga4ApiSecret();
QString appVersion(); // the project version CMake sets
// The shared database's postgresql:// address: VANTEL_DATABASE_URL when set, otherwise the one
// the preferences keep (never with a password in it); empty: the desktop file.
QString sharedDatabaseUrl();
// Keeps the address (without a password) for the next starts; empty: the desktop file. False when
// the preferences could not be written.
bool saveSharedDatabaseUrl(const QString& url);

// The days a calendar shows as the week's end: Friday and Saturday, as in most of the region,
// unless the preferences say otherwise ("calendar/weekend": day numbers, 1 Monday … 7 Sunday).
QList<Qt::DayOfWeek> weekendDays();

} // namespace appsettings

} // namespace vantel
