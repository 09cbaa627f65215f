#include "daystart/depositfile.h"

#include "capture/linereader.h"
#include "capture/linetext.h"
#include "daystart/ledger.h"
#include "foundation/dberror.h"
#include "foundation/rounding.h"

#include <QFileInfo>
#include <algorithm>

namespace daystart {

int DepositRecordRules::fieldsRead() const
{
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
    DepositRecordRules rules = ScreenRecordRules(DepositLayout::Marvik);
    rules.separator = ',';
    return rules;
}

double depositBalance(QStringView field)
{
    QString digits;
    digits.reserve(field.size());
    for (QChar c : field) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            digits.append(c);
    }
    return leadingNumber(digits);
}

std::vector<DepositLine> ReadDepositFile(const QString& path, const DepositRecordRules& rules)
{
    if (path.isEmpty())
        throw DbError(QStringLiteral("No deposit file is named"));
    capture::LineReader reader(path);
    if (!QFileInfo(path).isFile() || !reader.open())
        throw DbError(QStringLiteral("Cannot open the deposit file %1: %2")
                          .arg(path, QFileInfo::exists(path) ? reader.error() : QStringLiteral("no such file")));
    std::vector<DepositLine> lines;
    QByteArrayView raw;
    bool any = false;
    const int needed = rules.fieldsRead();
    while (reader.next(raw)) {
        any = true;
        const QString text = capture::lineText(raw);
        const QStringList fields = text.split(QLatin1Char(rules.separator));
        if (fields.size() < needed)
            throw DbError(QStringLiteral("Line %1 of %2 has %3 field(s); this layout reads %4")
                              .arg(reader.lineNumber())
                              .arg(path)
                              .arg(text.isEmpty() ? 0 : fields.size())
                              .arg(needed));
        DepositLine line;
        line.line = reader.lineNumber();
        line.balance = depositBalance(fields[rules.balanceField]);
        if (line.balance == 0)
            continue;
        line.client = rules.trimClient ? fields[rules.clientField].trimmed() : fields[rules.clientField];
        line.exchange = rules.exchangeField >= 0 ? fields[rules.exchangeField] : rules.exchange;
        CheckFitsLedger(line.exchange, line.client, line.balance,
                        QStringLiteral("Line %1 of %2").arg(reader.lineNumber()).arg(path));
        lines.push_back(std::move(line));
    }
    if (!any)
        throw DbError(QStringLiteral("The deposit file %1 is empty").arg(path));
    return lines;
}

} // namespace daystart
