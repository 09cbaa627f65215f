/*
 * Turns a delimited file of client balances into checked lines, without touching the database. A
 * layout is first resolved to field positions, and one read loop then applies these to every line.
 * A line that breaks a rule throws, so a caller gets the whole file or nothing.
 */
#include "daystart/depositfile.h"

#include "daystart/ledger.h"
#include "foundation/dberror.h"
#include "foundation/delimitedfile.h"
#include "foundation/rounding.h"

#include <algorithm>

namespace daystart {

int DepositRecordRules::fieldsRead() const
{
    // An exchangeField of -1 cannot win, as the other positions start at 0. Marvik gives max(-1,
    // 0, 3) + 1 = 4 fields, Dovrel max(0, 1, 2) + 1 = 3.
    return std::max({exchangeField, clientField, balanceField}) + 1;
}

DepositRecordRules ScreenRecordRules(DepositLayout layout)
{
    switch (layout) {
    case DepositLayout::Dovrel:
        return {',', 0, {}, 1, false, 2};
    case DepositLayout::Marvik:
        return {'|', -1, QStringLiteral("MCX"), 0, true, 3};
    case DepositLayout::NseCash:
        return {',', -1, QStringLiteral("NSE"), 0, false, 1};
    }
    return {};
}

DepositRecordRules StepRecordRules(DepositLayout layout)
{
    if (layout == DepositLayout::Dovrel)
        return ScreenRecordRules(DepositLayout::Dovrel);
    // Only the separator differs from the screen's Marvik rules: the exchange stays "MCX", the
    // client code is trimmed and the balance is field 3.
    DepositRecordRules rules = ScreenRecordRules(DepositLayout::Marvik);
    rules.separator = ',';
    return rules;
}

namespace {

// The field without its blanks and tabs, wherever they stand.
QString withoutBlanks(QStringView field)
{
    QString digits;
    digits.reserve(field.size());
    for (QChar c : field) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            digits.append(c);
    }
    return digits;
}

// A balance field that begins with a number, 0 included: a line of the
// layout, whatever its balance.
bool holdsBalance(QStringView field)
{
    const QString t = withoutBlanks(field);
    // Steps over one sign and one point, so "-.5" counts as a balance, while "-" or an empty field
    // does not.
    qsizetype i = t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (i < t.size() && t[i] == QLatin1Char('.'))
        ++i;
    // isDigit() also accepts the digits of other scripts; the upper bound keeps 0 to 9 alone.
    return i < t.size() && t[i].isDigit() && t[i].unicode() <= '9';
}

} // namespace

double depositBalance(QStringView field)
{
    // Blanks go before the number is parsed, so "- 1 250.50" gives -1250.5 and does not stop at
    // the first gap.
    return leadingNumber(withoutBlanks(field));
}

std::vector<DepositLine> ReadDepositFile(const QString& path, const DepositRecordRules& rules)
{
    if (path.isEmpty())
        throw DbError(QStringLiteral("No deposit file is named"));
    DelimitedFile file(path, rules.separator);
    file.open();
    std::vector<DepositLine> lines;
    bool any = false;
    bool anyBalance = false;
    while (file.next()) {
        any = true;
        // A blank line has no fields at all.
        if (file.isBlank() && file.size() == 1)
            file.fail(QStringLiteral("a blank line"));
        file.need(rules.fieldsRead());
        DepositLine line;
        line.line = file.lineNumber();
        const QString balance = file.text(rules.balanceField);
        // Noted before zero balances are skipped: a file of nothing but zeros is accepted and
        // returns no lines.
        anyBalance = anyBalance || holdsBalance(balance);
        line.balance = depositBalance(balance);
        // A zero line is dropped before its codes are checked, so an overlong code there does not
        // stop the import.
        if (line.balance == 0)
            continue;
        line.client = rules.trimClient ? file.trimmed(rules.clientField) : file.text(rules.clientField);
        line.exchange = rules.exchangeField >= 0 ? file.text(rules.exchangeField) : rules.exchange;
        // Checked while the line number is at hand, so the error can name the line and nothing has
        // been written yet.
        CheckFitsLedger(line.exchange, line.client, line.balance,
                        QStringLiteral("Line %1 of %2").arg(file.lineNumber()).arg(path));
        lines.push_back(std::move(line));
    }
    if (!any)
        throw DbError(QStringLiteral("The deposit file %1 is empty").arg(path));
    // The ledger is replaced: a file none of whose lines gives a balance (of
    // another layout, or not a deposit file at all) replaces nothing.
    if (!anyBalance)
        throw DbError(QStringLiteral("The deposit file %1 holds no line with a balance in field %2; the deposits are "
                                     "unchanged")
                          .arg(path)
                          .arg(rules.balanceField));
    return lines;
}

} // namespace daystart
