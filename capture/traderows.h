#pragma once
#include "capture/exchange.h"

#include <QString>
#include <QStringView>

namespace capture {

// A table of one exchange's trade rows that the capture steps work on: a
// day's table (daytable.h), or a run's private table of new rows on their way
// into it. Its name is checked once, here; every statement that names it is
// written with "{day}" and passes through sql().
class TradeRows {
public:
    // Throws DbError unless `table` is a plain name, with at most a schema
    // qualifier as private tables carry ("temp.X").
    TradeRows(Exchange exchange, const QString& table);

    Exchange exchange() const { return m_exchange; }
    QString exchangeCode() const { return capture::exchangeCode(m_exchange); }
    const QString& name() const { return m_name; }

    // `text` with every "{day}" replaced by the table's name, in one pass.
    QString sql(QStringView text) const;

private:
    Exchange m_exchange;
    QString m_name;
};

} // namespace capture
