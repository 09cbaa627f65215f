/*
 * Turns one line of an opening-position file into a record, with one reader for each layout. The
 * MCX, NCDEX and Dovrel readers demand the layout's full field count before they touch a field,
 * while the Marvik reader looks at the exchange first, so that it can pass over a line. Texts are
 * copied first and joined names built afterwards, because the lambdas handed to derivedText read
 * the fields already set in the record. No state is kept here from one line to the next.
 */
#include "positions/positionrecords.h"

#include "foundation/dates.h"
#include "prices/contractname.h"
#include "positions/positionlayout.h"

namespace positions {

QDate fileDateOf(const PositionLine& line, int field)
{
    return line.date(field, QStringLiteral("file date"));
}

McxPositionRecord readMcxPositionRecord(const PositionLine& line)
{
    using F = McxPositionFields;
    line.requireFields(F::count);
    McxPositionRecord r;
    r.line = line.number();
    r.memberCode = line.trimmed(F::memberCode);
    r.client = line.trimmed(F::client);
    r.instrumentType = line.text(F::instrumentType);
    r.symbol = line.text(F::symbol);
    r.expiryText = line.text(F::expiry);
    r.expiry = line.date(F::expiry, QStringLiteral("expiry date"));
    // The lambda takes the record by reference, so type, symbol and expiry text must be assigned
    // above this call. FUTCOM, Gold and 05Apr2024 give FUTCOMGOLD05APR2024 here and
    // FUTCOMGold05Apr2024 in the as-read name. The two calls name the same fields but differ in
    // their letter, M against m, as their texts differ.
    r.contractName = line.derivedText('M', {F::instrumentType, F::symbol, F::expiry},
                                      [&r] { return (r.instrumentType + r.symbol + r.expiryText).toUpper(); });
    r.contractNameAsRead = line.derivedText('m', {F::instrumentType, F::symbol, F::expiry},
                                            [&r] { return r.instrumentType + r.symbol + r.expiryText; });
    r.strike = line.optionalNumber(F::strike, QStringLiteral("strike price"));
    r.optionType = line.text(F::optionType);
    r.longLots = line.leadingNumber(F::longLots);
    r.shortLots = line.leadingNumber(F::shortLots);
    r.price = line.requiredNumber(F::price, QStringLiteral("price"));
    return r;
}

// Quantities stand at the even indexes of openFigures and their values at the odd ones, hence the
// steps of two. With 10 brought forward and 5 opened long against 3 and 4 short, the result is 15
// - 7 = 8; a net short position comes out negative. The pre-exercise figures from index 8 on are
// not counted.
double NcdexPositionRecord::netQuantity() const
{
    // BFLONGQTY + BOPEN_QTY - (BFSHORTQTY + SOPEN_QTY)
    return (openFigures[0] + openFigures[4]) - (openFigures[2] + openFigures[6]);
}

NcdexPositionRecord readNcdexPositionRecord(const PositionLine& line)
{
    using F = NcdexPositionFields;
    line.requireFields(F::count);
    NcdexPositionRecord r;
    r.line = line.number();
    r.cmCode = line.text(F::cmCode);
    r.tmCode = line.text(F::tmCode);
    r.acType = line.text(F::acType);
    r.client = line.text(F::client);
    r.instrumentType = line.text(F::instrumentType);
    r.symbol = line.text(F::symbol);
    r.expiry = line.date(F::expiry, QStringLiteral("expiry date"));
    // The expiry is written anew from the parsed date, not copied, so the dashes of 20-JUN-2024
    // are gone in the name. r.expiry must therefore be set before this call.
    r.securityName = line.derivedText('N', {F::instrumentType, F::symbol, F::expiry}, [&r] {
        return r.instrumentType + r.symbol + dates::format(r.expiry, QStringLiteral("ddMONyyyy"));
    });
    r.contractName = line.derivedText('n', {F::instrumentType, F::symbol, F::expiry},
                                      [&r] { return prices::contractName(r.instrumentType, r.symbol, r.expiry); });
    r.strike = line.optionalNumber(F::strike, QStringLiteral("strike price"));
    r.optionType = line.text(F::optionType);
    // The array's size sets how many fields are read: 12 from field 14, so 14 to 25. A change to
    // the array's length must go with the field positions; the two loops below work the same way.
    for (int i = 0; i < int(r.openFigures.size()); ++i)
        r.openFigures[i] = line.leadingNumber(F::openFigures + i);
    for (int i = 0; i < int(r.postExercise.size()); ++i)
        r.postExercise[i] = line.leadingNumber(F::postExercise + i);
    r.settlementPrice = line.leadingNumber(F::settlementPrice);
    r.netPremium = line.leadingNumber(F::netPremium);
    r.mtmSecondAddend = line.leadingNumber(F::mtmSecondAddend);
    r.futuresFinal = line.leadingNumber(F::futuresFinal);
    for (int i = 0; i < int(r.delivery.size()); ++i)
        r.delivery[i] = line.leadingNumber(F::delivery + i);
    return r;
}

DovrelPositionRecord readDovrelPositionRecord(const PositionLine& line)
{
    using F = DovrelPositionFields;
    line.requireFields(F::count);
    DovrelPositionRecord r;
    r.line = line.number();
    r.client = line.text(F::client);
    r.instrumentType = line.text(F::instrumentType);
    r.symbol = line.text(F::symbol);
    r.expiry = line.date(F::expiry, QStringLiteral("expiry date"));
    r.contract = line.text(F::contract);
    r.quantity = line.leadingNumber(F::quantity);
    r.price = line.leadingNumber(F::price);
    r.strikeText = line.text(F::strike);
    r.optionType = line.text(F::optionType);
    return r;
}

std::optional<MarvikPositionRecord> readMarvikPositionRecord(const PositionLine& line)
{
    using F = MarvikPositionFields;
    // Tested before the field count, so that a heading or another exchange's line is skipped even
    // when it is short, instead of being refused.
    const QString exchange = line.text(F::exchange);
    if (exchange != kMcx && exchange != kNcdex)
        return std::nullopt;
    line.requireFields(F::count);
    MarvikPositionRecord r;
    r.line = line.number();
    r.exchange = exchange;
    r.client = line.text(F::client);
    r.instrumentType = line.text(F::instrumentType);
    r.symbol = line.text(F::symbol);
    r.expiryText = line.text(F::expiry);
    r.expiry = line.date(F::expiry, QStringLiteral("expiry date"));
    // QString::remove changes the string it is called on, so it works on a copy and expiryText
    // keeps its dashes: 20-Jun-2024 enters the name as 20Jun2024.
    r.contractName = line.derivedText('K', {F::instrumentType, F::symbol, F::expiry}, [&r] {
        return r.instrumentType + r.symbol + QString(r.expiryText).remove(QLatin1Char('-'));
    });
    r.buyQuantity = line.leadingNumber(F::buyQuantity);
    r.buyPrice = line.leadingNumber(F::buyPrice);
    r.sellQuantity = line.leadingNumber(F::sellQuantity);
    r.sellPrice = line.leadingNumber(F::sellPrice);
    return r;
}

} // namespace positions
