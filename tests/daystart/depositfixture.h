#pragma once
#include "daystart/depositstep.h"
#include "tests/support/boxrecorder.h"
#include "tests/support/dbfixture.h"

#include <QDate>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// One PARTYTRN row as the tests compare them.
struct LedgerRow {
    LedgerRow(QString client_, QString exchange_, double credit_, double debit_, QDate date_ = {},
              QString type_ = QStringLiteral("O"))
        : client(std::move(client_)), exchange(std::move(exchange_)), credit(credit_), debit(debit_), date(date_),
          type(std::move(type_))
    {
    }
    QString client;
    QString exchange;
    double credit = 0;
    double debit = 0;
    QDate date;
    QString type = QStringLiteral("O");

    bool operator==(const LedgerRow& o) const
    {
        return client == o.client && exchange == o.exchange && credit == o.credit && debit == o.debit
            && (!date.isValid() || !o.date.isValid() || date == o.date) && type == o.type;
    }
};
void PrintTo(const LedgerRow& r, std::ostream* os);

// A comma-separated line of `count` fields, empty but for `set` (field -> text).
QString csvFields(int count, const std::map<int, QString>& set);

// A desk database as a new installation has it, its local settings file the
// test's own, and a back-office database beside it that the link BOFFICE
// names: a second SQLite file, or a second schema on the PostgreSQL server.
class DepositTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // ---- the desk's ledger ----
    // Every PARTYTRN row, ordered by client, exchange, credit, debit.
    std::vector<LedgerRow> ledger();
    void addLedgerRow(const QString& client, const QString& exchange, double credit, double debit);
    QString writeFile(const QString& name, const QByteArray& text);

    // ---- the back office (written through its own connection) ----
    Con3 backOffice;
    ConnectionSettings backOfficeSettings;
    void boClient(const QString& code, const QString& group, const QVariant& adjust = {});
    void boLedger(const QString& client, const QString& exchange, double credit, double debit,
                  const QVariant& scripCode = {}, const QDate& date = QDate::currentDate());
    void boFixes(const QString& client, const QString& exchange, const QString& cashAccount,
                 const QString& shortCode);
    void boSecurity(const QString& exchange, const QString& client, const QString& scrip, double credit,
                    double debit);
    void boRate(const QString& scrip, const QDate& date, const QVariant& close);
    void boShare(const QString& scrip, const QVariant& variance);

    // The link's group in the local settings; `keys` replace the defaults.
    void writeLink(const QString& name, const QList<std::pair<QString, QVariant>>& keys);
    // BOFFICE as the fixture's back office, reached as the engine can.
    void writeDefaultLink();

    // What the desk passes: the link, its owners and the working date.
    daystart::DepositStepDesk desk();
    // The refresh cycle's call: back-office mode, every part off.
    daystart::DepositStepArgs cycleArgs();
    // Runs the step and expects it to succeed.
    void importOk(const daystart::DepositStepArgs& args);

    QDate workDate{2024, 5, 17};
};
