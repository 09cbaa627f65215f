#pragma once
#include "capture/exchange.h"

#include <QString>
#include <QStringView>

namespace capture {

// A table of one exchange's trade rows that the capture steps work on: a
// day's table (daytable.h), a run's private table of new rows on their way
// into it, or a day's table the run itself made. Its name is checked once,
// here; every statement that names it is written with "{day}", and picks the
// rows not yet copied into COTRNMAST, over the alias d, with "{uncopied}";
// both pass through sql().
class TradeRows {
public:
    enum class Kind {
        // Rows are marked copied by IMP_FLAG "Y"; empty until then.
        Flagged,
        // Every row is the current run's, stored already marked copied: no one
        // sees the table before the run ends, and a run that fails leaves nothing.
        MadeByThisRun,
    };

    // Throws DbError unless `table` is a plain name, with at most a schema
    // qualifier as private tables carry ("temp.X").
    TradeRows(Exchange exchange, const QString& table, Kind kind = Kind::Flagged);

    Exchange exchange() const { return m_exchange; }
    QString exchangeCode() const { return capture::exchangeCode(m_exchange); }
    const QString& name() const { return m_name; }
    Kind kind() const { return m_kind; }
    // IMP_FLAG of a row as it is added.
    QString flagWhenAdded() const;

    // `text` with every "{day}" and "{uncopied}" replaced, in one pass.
    QString sql(QStringView text) const;

private:
    Exchange m_exchange;
    QString m_name;
    Kind m_kind;
};

} // namespace capture
