#pragma once
#include "capture/exchange.h"

#include <QDate>
#include <QString>
#include <QStringView>

namespace capture {

// The day's table of an exchange and working date: "MCX" followed by the
// date's digits, MCX05012024. Its name is built and checked once, here; every
// statement that names it is written with "{day}" and passes through sql().
class DayTable {
public:
    // Throws DbError when the working date is not set.
    DayTable(Exchange exchange, const QDate& workDate);

    Exchange exchange() const { return m_exchange; }
    QString exchangeCode() const { return capture::exchangeCode(m_exchange); }
    QDate workDate() const { return m_workDate; }
    const QString& name() const { return m_name; }

    // `text` with every "{day}" replaced by the table's name, in one pass.
    QString sql(QStringView text) const;

private:
    Exchange m_exchange;
    QDate m_workDate;
    QString m_name;
};

} // namespace capture
