#pragma once
#include <QString>
#include <QStringView>
#include <vector>

// Deposit (opening balance) files: one client a line, fields split at every
// separator, no quoting and no heading.
namespace daystart {

enum class DepositLayout { Dovrel, Marvik, NseCash };

// Where a layout's fields stand, counted from 0.
struct DepositRecordRules {
    char separator = ',';
    int exchangeField = -1; // -1: every line is of `exchange`
    QString exchange;
    int clientField = 0;
    bool trimClient = false; // blanks around the code dropped
    int balanceField = 1;

    int fieldsRead() const;
};

// The layouts as the financial import screen reads them.
DepositRecordRules ScreenRecordRules(DepositLayout layout);
// The layouts as the day-start deposit step reads them: any layout other
// than Dovrel is Marvik's, split at ",".
DepositRecordRules StepRecordRules(DepositLayout layout);

// One line whose balance is not 0. A positive balance is money the broker
// holds for the client, a negative one money the client owes.
struct DepositLine {
    qint64 line = 0;
    QString exchange;
    QString client;
    double balance = 0;
};

// Reads the whole file. Throws DbError naming the file (and the line) when
// it cannot be read, is empty, has a line with fewer fields than the layout
// reads, or a code longer than the ledger takes; nothing is written here.
std::vector<DepositLine> ReadDepositFile(const QString& path, const DepositRecordRules& rules);

// A balance field: its leading number, blanks and tabs anywhere in it
// skipped; 0 when it does not begin with a number.
double depositBalance(QStringView field);

} // namespace daystart
