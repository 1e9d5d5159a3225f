/*
 * Holds the fixed titles in one list, built on the first call and returned by reference; inserting
 * an entry shifts the index of those after it.
 */
#include "ui/parts/page_titles.h"

namespace vantel {

const QStringList& dashboardPageTitles()
{
    static const QStringList titles{
        QStringLiteral("فانتل (دليل الأدوية والبدائل)"),
        QStringLiteral("إدارة دليل الأدوية والأصناف"),
        QStringLiteral("حساب الروشتة"),
        QStringLiteral("تحديث فوري للأسعار"),
        QStringLiteral("قائمة زيادات الأسعار اليومية"),
        QStringLiteral("دليل الاستعمالات الدوائية"),
        QStringLiteral("تقرير الفواتير والمبيعات"),
        QStringLiteral("الإعدادات والضبط"),
    };
    return titles;
}

} // namespace vantel
