/*
 * Lets the user limit the report to a period and ask for its exports. A check box switches the
 * period on; it and the two date fields all lead to _changed, which updates the warning about a
 * reversed period and emits periodChanged. The signal carries no dates, so a listener reads them
 * back through from, to and isReversed. The export buttons only pass their clicks on as signals.
 */
#include "pages/report/report_filter_bar.h"

#include "services/app_settings.h"
#include "ui/parts/page_parts.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextCharFormat>

namespace vantel {

namespace {

QDateEdit* dateEdit(const QString& objectName, const QString& accessibleName, const QDate& date)
{
    auto* edit = new QDateEdit(date);
    edit->setObjectName(objectName);
    edit->setAccessibleName(accessibleName);
    // Western digits and year-month-day, as every date in the report. Left to right before the
    // format is set: a right-to-left date edit stores its sections reversed ("01-12-2026").
    edit->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    edit->setLayoutDirection(Qt::LeftToRight);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Has to come before calendarWidget below, which returns null as long as the popup is off.
    edit->setCalendarPopup(true);
    // The calendar it opens speaks the program's Arabic, right to left, its week from Saturday and
    // its weekend the pharmacy's (Friday and Saturday unless the preferences say otherwise).
    QCalendarWidget* calendar = edit->calendarWidget();
    calendar->setLocale(QLocale());
    calendar->setLayoutDirection(Qt::RightToLeft);
    calendar->setFirstDayOfWeek(Qt::Saturday);
    const QList<Qt::DayOfWeek> weekend = appsettings::weekendDays();
    QTextCharFormat workday;
    workday.setForeground(theme::ink);
    QTextCharFormat rest;
    rest.setForeground(theme::red);
    // Every day gets a format, working days included, because QCalendarWidget marks Saturday and
    // Sunday red by itself. With Friday and Saturday as the weekend, days 5 and 6 turn red and
    // Sunday, day 7, goes back to ink.
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        calendar->setWeekdayTextFormat(Qt::DayOfWeek(day), weekend.contains(Qt::DayOfWeek(day)) ? rest : workday);
    return edit;
}

QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    ui::setTone(label, "muted");
    return label;
}

} // namespace

ReportFilterBar::ReportFilterBar(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("reportFilterBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    // Read once so that both fields start from the same day: on 2026-12-13 they show 2026-12-01
    // and 2026-12-13.
    const QDate today = QDate::currentDate();
    _enabled = new QCheckBox(QStringLiteral("عرض فترة محددة"));
    _enabled->setObjectName(QStringLiteral("dateFilterCheck"));
    _from = dateEdit(QStringLiteral("fromDateEdit"), QStringLiteral("من تاريخ"), QDate(today.year(), today.month(), 1));
    _to = dateEdit(QStringLiteral("toDateEdit"), QStringLiteral("إلى تاريخ"), today);
    _problem = new QLabel(QStringLiteral("تاريخ البداية بعد تاريخ النهاية"));
    _problem->setObjectName(QStringLiteral("periodProblemLabel"));
    ui::setTone(_problem, "error");
    _problem->hide();

    auto* csv =
        new QPushButton(icons::icon(QStringLiteral("file_download"), theme::blueGrey, 18), QStringLiteral("تصدير CSV"));
    csv->setObjectName(QStringLiteral("exportCsvButton"));
    auto* summary =
        new QPushButton(icons::icon(QStringLiteral("picture_as_pdf"), theme::blueGrey, 18), QStringLiteral("ملخص PDF"));
    summary->setObjectName(QStringLiteral("exportSummaryButton"));
    for (QPushButton* button : {csv, summary}) {
        button->setCursor(Qt::PointingHandCursor);
        ui::setButtonLook(button, "outline");
    }

    row->addWidget(_enabled);
    row->addWidget(caption(QStringLiteral("من")));
    row->addWidget(_from);
    row->addWidget(caption(QStringLiteral("إلى")));
    row->addWidget(_to);
    row->addWidget(_problem);
    row->addStretch(1);
    row->addWidget(csv);
    row->addWidget(summary);

    // Set by hand to match the unchecked box, as toggled is emitted only when the state changes.
    _from->setEnabled(false);
    _to->setEnabled(false);
    connect(_enabled, &QCheckBox::toggled, this, [this](bool on) {
        _from->setEnabled(on);
        _to->setEnabled(on);
        _changed();
    });
    connect(_from, &QDateEdit::dateChanged, this, &ReportFilterBar::_changed);
    connect(_to, &QDateEdit::dateChanged, this, &ReportFilterBar::_changed);
    connect(csv, &QPushButton::clicked, this, &ReportFilterBar::csvRequested);
    connect(summary, &QPushButton::clicked, this, &ReportFilterBar::summaryRequested);
}

QDate ReportFilterBar::from() const { return _enabled->isChecked() ? _from->date() : QDate(); }

QDate ReportFilterBar::to() const { return _enabled->isChecked() ? _to->date() : QDate(); }

// Equal bounds are not reversed; they make a period of one day.
bool ReportFilterBar::isReversed() const { return _enabled->isChecked() && _from->date() > _to->date(); }

// Both fields are set with their signals blocked, so listeners get one periodChanged for the
// finished pair and never see a new start beside an old end.
void ReportFilterBar::setPeriod(const QDate& from, const QDate& to)
{
    const QSignalBlocker blockFrom(_from);
    const QSignalBlocker blockTo(_to);
    _from->setDate(from);
    _to->setDate(to);
    // If the filter is already on, checking the box again would emit nothing, so the change is
    // announced directly. Otherwise the toggle enables the fields and calls _changed itself.
    if (_enabled->isChecked())
        _changed();
    else
        _enabled->setChecked(true);
}

// The dates stay in their fields for the next time the filter is switched on. If it is already
// off, no signal follows.
void ReportFilterBar::clearPeriod() { _enabled->setChecked(false); }

// The warning is updated before the signal, so it already fits the period when listeners react.
void ReportFilterBar::_changed()
{
    _problem->setVisible(isReversed());
    emit periodChanged();
}

} // namespace vantel
