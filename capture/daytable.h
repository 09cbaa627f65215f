#pragma once
#include "capture/traderows.h"

#include <QDate>
#include <QString>

namespace capture {

// The day's table of an exchange and working date: "MCX" followed by the
// date's digits, MCX05012024. It holds every trade read for them.
class DayTable : public TradeRows {
public:
    // Throws DbError when the working date is not set.
    DayTable(Exchange exchange, const QDate& workDate);

    QDate workDate() const { return m_workDate; }

private:
    QDate m_workDate;
};

} // namespace capture
