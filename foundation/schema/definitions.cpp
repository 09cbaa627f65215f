/*
 * Keeps the database schema as data: table definitions with their indexes and first rows, and the
 * numbered steps that bring an existing database up to date. Nothing here talks to a database. The
 * make... functions build the lists, and the accessors at the end keep each list in a static on
 * first use and hand out references to it. A definition gives a table as first created; later
 * columns and widths come from the steps, so the two must be read together. The CUSTOM_VIEW rows
 * are kept once and serve both the table's first rows and the steps that name them.
 */
#include "foundation/schema/definitions.h"

#include "foundation/dberror.h"

// Widths the back office leaves open follow the files and the desk's own tables:
// client codes 10 (the schema run narrows them to that), client ids as the
// exchanges' files give them 15, exchange codes 10, symbols 15, contract names
// 30 (6 + symbol + DDMONYYYY), prices NUMBER(14,4), amounts NUMBER(14,2),
// quantities NUMBER(15,4), multipliers NUMBER(14,9). Columns that the schema
// run or the start-up adds to a back-office table are not listed here: a new
// installation gets them from those steps, as an existing one does.

namespace schema {

namespace {

// Columns that differ only in a running number, `first` and `last` included: prefix PARA from 1 to
// 16 gives PARA01 to PARA16. A `last` below `first` gives no columns.
QList<Column> numbered(const QString& prefix, int first, int last, const QString& type)
{
    QList<Column> cols;
    // The number is padded with zeros to at least two digits, so 7 becomes 07, while 100 would
    // keep its three. The prefix is put in first and the number second, so a prefix must not hold
    // a place marker such as %2 of its own.
    for (int i = first; i <= last; ++i)
        cols.append({QStringLiteral("%1%2").arg(prefix).arg(i, 2, 10, QLatin1Char('0')), type});
    return cols;
}

// The two trade staging tables share their 28 columns.
QList<Column> tradeStagingColumns()
{
    // The expiry date, trade date and trade time are text here, so a value can be staged as
    // written and turned into a date later. Both tables start from this one list but do not stay
    // alike: the steps widen TEMP2 and add CTCL and TEMP15 to TEMP21 in TRCOM, and widen TEMP12
    // from 10 to 15 in TRCOM_NCDEX. A column added here reaches new tables only; an existing one
    // needs a step as well.
    return {
        {"TRADENO", "NUMBER(15)"},        {"TRADESTATUS", "VARCHAR2(5)"},   {"INSTRUMENT_TYPE", "VARCHAR2(6)"},
        {"SYMBOL", "VARCHAR2(15)"},       {"EXPIRYDATE", "VARCHAR2(10)"},   {"TEMP1", "VARCHAR2(15)"},
        {"TEMP2", "VARCHAR2(5)"},         {"TEMP3", "VARCHAR2(25)"},        {"TEMP4", "VARCHAR2(2)"},
        {"TEMP5", "VARCHAR2(2)"},         {"TEMP6", "VARCHAR2(2)"},         {"USERID", "VARCHAR2(15)"},
        {"TEMP7", "VARCHAR2(10)"},        {"BUYSELLIND", "VARCHAR2(1)"},    {"TRN_QTY", "NUMBER(12)"},
        {"TRADEPRICE", "NUMBER(9,2)"},    {"TEMP8", "VARCHAR2(10)"},        {"ORGCLIENTID", "VARCHAR2(15)"},
        {"TMID", "VARCHAR2(15)"},         {"TEMP9", "VARCHAR2(15)"},        {"TEMP10", "VARCHAR2(15)"},
        {"TEMP11", "VARCHAR2(10)"},       {"TRADEDATE", "VARCHAR2(20)"},    {"TRADETIME", "VARCHAR2(20)"},
        {"ORDERNO", "NUMBER(15)"},        {"TEMP12", "VARCHAR2(10)"},       {"TEMP13", "VARCHAR2(60)"},
        {"TEMP14", "VARCHAR2(3)"},
    };
}

// The two risk-parameter tables share their columns.
QList<Column> riskParameterColumns()
{
    // Three lists joined in order: 7 columns, then PARA01 to PARA16, then 4 more, 27 in all. The
    // first and last are spelled out as QList<Column> because a bare brace list cannot be an
    // operand of +. NUMBER without a size becomes plain NUMERIC, so the parameters are not rounded
    // to a fixed number of places as a NUMBER(14,4) column would round them on PostgreSQL.
    return QList<Column>{
               {"EXCHANGE", "VARCHAR2(10)"},     {"WDATE", "DATE"},       {"INSTRUMENT_TYPE", "VARCHAR2(1)"},
               {"SYMBOL", "VARCHAR2(20)"},       {"INDEXTYPE", "VARCHAR2(3)"}, {"PRICE", "NUMBER"},
               {"EXPDATE", "DATE"},
           }
        + numbered("PARA", 1, 16, "NUMBER")
        + QList<Column>{
            {"SPREADVAL", "NUMBER"}, {"DELTA", "NUMBER"}, {"STRIKEPRICE", "NUMBER"}, {"CALLPUTFLAG", "VARCHAR2(2)"},
        };
}

// Tables of the back office as a new installation creates them. Several look incomplete without
// the schema run: SYMBOLMARGIN and LIVEMARGIN get their EXCHANGE column in its step 3, POSITION
// and COMTMPER in step 6 and DLYMGN in step 15. A column put in both places would be named twice,
// once by the CREATE TABLE and once by the step.
QList<Table> makeBackOfficeTables()
{
    // Each entry is filled by position: name, columns, indexes, first rows. A table with rows but
    // no index therefore needs the empty braces between them, as PARA does; without them its rows
    // would be taken for indexes. A row names its columns and then gives one value for each, in
    // the same order, and may leave columns out: PARA's row gives no COMCMID or FOCMID. Columns
    // typed ROWID get the engine's own auto-numbered key, so a row's identity is a real column on
    // both engines.
    return {
        // Company row per exchange; the start-up needs the NCDEX row's name.
        {"PARA",
         {{"EXCHANGE", "VARCHAR2(10)"}, {"COMPANY", "VARCHAR2(100)"}, {"COMCMID", "VARCHAR2(15)"},
          {"FOCMID", "VARCHAR2(15)"}},
         {},
         {{{"EXCHANGE", "COMPANY"}, {QStringLiteral("NCDEX"), QStringLiteral("Kelvora")}}}},
        // Program users; a password column wide enough for a hashed form.
        {"USERFILE", {{"USERID", "VARCHAR2(10)"}, {"PASSWRD", "VARCHAR2(128)"}}},
        {"HOLIDAY", {{"HDATE", "DATE"}}},
        {"PARTYMST",
         {{"PAR_CODE", "VARCHAR2(10) PRIMARY KEY"}, {"PAR_NAME", "VARCHAR2(100)"}, {"BRANCHIND", "VARCHAR2(20)"},
          {"GROUPCLIENT", "VARCHAR2(20)"}, {"EMAILNO", "VARCHAR2(100)"}, {"MOBILENOS", "VARCHAR2(100)"},
          {"GROUPLEVEL1", "VARCHAR2(50)"}, {"GROUPCODE", "VARCHAR2(50)"}, {"PAR_ADD1", "VARCHAR2(100)"},
          {"PAR_ADD2", "VARCHAR2(100)"}, {"PAR_ADD3", "VARCHAR2(100)"}, {"PAR_ADD4", "VARCHAR2(100)"},
          {"PHNOS", "VARCHAR2(50)"}, {"ADJUSTAMT", "NUMBER(14,2)"}}},
        {"PARTYTRN",
         {{"PARTY_CD", "VARCHAR2(10)"}, {"EXCHANGE", "VARCHAR2(10)"}, {"WDATE", "DATE"}, {"VALUE_DATE", "DATE"},
          {"CREDIT", "NUMBER(14,2)"}, {"DEBIT", "NUMBER(14,2)"}, {"TRN_TYPE", "VARCHAR2(2)"},
          {"SCRIPCD", "VARCHAR2(10)"}}},
        // The trade table; ROW_ID stands for the row address the trade entry screen keeps.
        {"COTRNMAST",
         {{"ROW_ID", "ROWID"}, {"TRN_SLNO", "NUMBER(15)"}, {"EXCHANGE", "VARCHAR2(10)"},
          {"TRADENO", "NUMBER(20)"}, {"ORDERNO", "NUMBER(20)"}, {"TRADE_DATE", "DATE"},
          {"TRADE_TIME", "VARCHAR2(20)"}, {"TRADESTATUS", "VARCHAR2(5)"}, {"INSTRUMENT_TYPE", "VARCHAR2(6)"},
          {"SYMBOL", "VARCHAR2(15)"}, {"EXPIRYDATE", "DATE"}, {"STRIKEPRICE", "NUMBER(14,2)"},
          {"OPTIONTYPE", "VARCHAR2(2)"}, {"SECURITYNAME", "VARCHAR2(30)"}, {"USERID", "VARCHAR2(10)"},
          {"BRANCHID", "VARCHAR2(15)"}, {"ORGCLIENTID", "VARCHAR2(15)"}, {"CLIENTCODE", "VARCHAR2(10)"},
          {"TMID", "VARCHAR2(15)"}, {"BUYSELLIND", "VARCHAR2(1)"}, {"TRN_QTY", "NUMBER(15,4)"},
          {"TRADEPRICE", "NUMBER(14,4)"}, {"NETPRICE", "NUMBER(14,4)"}, {"MULTIPLIER", "NUMBER(14,9)"},
          {"BOOKTYPE", "VARCHAR2(5)"}, {"BOOKTYPENAME", "VARCHAR2(20)"}, {"MKT_TYPE", "VARCHAR2(5)"},
          {"OPENCLOSFLAG", "VARCHAR2(10)"}, {"IMP_FLAG", "VARCHAR2(1)"}, {"TRN_BROK", "NUMBER(14,4)"},
          {"BROKROUND", "NUMBER(14,4)"}, {"BROKTYPE", "VARCHAR2(5)"}, {"BROKFLAG", "VARCHAR2(5)"},
          {"POSTINGFLAG", "VARCHAR2(1)"}},
         // The trades in the order the cycle sums them by client and
         // contract, with every column it sums: each run of clients is read
         // from the index alone, without a sort. Where an index cannot carry
         // columns it would have to order on them all; there the client
         // index stays.
         {{"COTRNMAST_POSITION_IDX",
           {"CLIENTCODE", "SECURITYNAME", "EXCHANGE", "OPTIONTYPE", "STRIKEPRICE", "MULTIPLIER"},
           {"INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "TRADE_DATE", "TRN_QTY", "TRADESTATUS", "TRADEPRICE"},
           {"CLIENTCODE", "SECURITYNAME", "EXCHANGE", "OPTIONTYPE"}},
          {"COTRNMAST_CLIENT_IDX", {"EXCHANGE", "CLIENTCODE", "EXPIRYDATE", "TRADE_DATE"}, {}, {}, true}}},
        {"COCONTRACTS",
         {{"INSTRUMENT_TYPE", "VARCHAR2(6)"}, {"SYMBOL", "VARCHAR2(15)"}, {"EXPIRYDATE", "DATE"},
          {"CONTNAME", "VARCHAR2(30)"}, {"OPTIONTYPE", "VARCHAR2(2)"}, {"MULTINUM", "NUMBER(15,6)"},
          {"MULTIDENO", "NUMBER(15,6)"}, {"PRICEUNIT", "VARCHAR2(20)"}, {"QTY", "VARCHAR2(20)"},
          {"DELVLOT", "NUMBER(14,4)"}, {"DELVUNIT", "VARCHAR2(20)"}, {"MKTLOT", "NUMBER(14,4)"},
          {"CONTINTRODATE", "DATE"}, {"CONTMATDATE", "DATE"}, {"CONTEXPFLAG", "VARCHAR2(5)"},
          {"MKTTYPE", "VARCHAR2(5)"}, {"CONTOPENPRICE", "NUMBER(14,4)"}, {"CONTHIGHPRICE", "NUMBER(14,4)"},
          {"CONTLOWPRICE", "NUMBER(14,4)"}, {"CONTCLOSPRICE", "NUMBER(14,4)"},
          {"CONTUNDERCOMMODITY", "VARCHAR2(30)"}, {"CONTUNDERSERIES", "VARCHAR2(30)"},
          {"EXCHANGE", "VARCHAR2(10)"}, {"COMULTIPLIER", "NUMBER(14,9)"}, {"STARTDATE", "DATE"},
          {"CONTSETTLEPRICE", "NUMBER(14,4)"}, {"CONTUNDERPRICE", "NUMBER(14,4)"}, {"UNIQUEID", "VARCHAR2(10)"}},
         {{"COCONTRACTS_NAME_IDX", {"EXCHANGE", "CONTNAME"}}}},
        {"CODAILYPRICE",
         {{"WDATE", "DATE"}, {"EXCHANGE", "VARCHAR2(10)"}, {"CONTNAME", "VARCHAR2(30)"},
          {"STRIKEPRICE", "NUMBER(14,2)"}, {"OPTIONTYPE", "VARCHAR2(2)"}, {"CLOSPRICE", "NUMBER(14,4)"},
          {"EXPIRYDATE", "DATE"}, {"UM", "VARCHAR2(1)"}},
         // The day's prices, and the latest price of a contract before a day.
         {{"CODAILYPRICE_DATE_IDX", {"WDATE", "EXCHANGE", "CONTNAME"}},
          {"CODAILYPRICE_CONTRACT_IDX", {"EXCHANGE", "CONTNAME", "WDATE"}}}},
        {"COSYMBOLCLOSPRICE",
         {{"WDATE", "DATE"}, {"SYMBOL", "VARCHAR2(15)"}, {"CLOSPRICE", "NUMBER(14,4)"}, {"EXCHANGE", "VARCHAR2(10)"}}},
        {"DLYMGN",
         {{"MDATE", "DATE"}, {"INSTRUMENT_TYPE", "VARCHAR2(10)"}, {"SYMBOL", "VARCHAR2(15)"},
          {"EXPIRYDATE", "DATE"}, {"INITMARGIN", "NUMBER(14,2)"}, {"EXPMARGIN", "NUMBER(14,2)"},
          {"PREEXP", "NUMBER(14,2)"}, {"TOTMARGIN", "NUMBER(14,2)"}, {"ADDMARGL", "NUMBER(14,2)"},
          {"ADDMARGS", "NUMBER(14,2)"}}},
        // The entry screen deletes rows by their identity.
        {"COMTMPER",
         {{"ROW_ID", "ROWID"}, {"INSTRUMENT", "VARCHAR2(15)"}, {"LOTSIZE", "NUMBER(14,4)"},
          {"MTMVALPER", "NUMBER(14,4)"}}},
        {"FOMARGIN",
         {{"WDATE", "DATE"}, {"EXCHANGE", "VARCHAR2(10)"}, {"FILETYPE", "VARCHAR2(10)"}, {"SLNO", "NUMBER(15)"},
          {"ACTUALCODE", "VARCHAR2(15)"}, {"CLIENTCD", "VARCHAR2(15)"}, {"MARGIN", "NUMBER(14,2)"},
          {"INITMARGIN", "NUMBER(14,2)"}, {"MTMVALUE", "NUMBER(14,2)"}, {"SPLMGN", "NUMBER(14,2)"},
          {"SPREADBEN", "NUMBER(14,2)"}, {"TOTALMGN", "NUMBER(14,2)"}, {"RECORDMIRROR", "VARCHAR2(1000)"}}},
        // The user-id list addresses its rows by their identity.
        {"COBRANCHFILE",
         {{"ROW_ID", "ROWID"}, {"EXCHANGE", "VARCHAR2(10)"}, {"BRANCHCODE", "VARCHAR2(15)"},
          {"CLIENTID", "VARCHAR2(10)"}, {"RECORDTYPE", "VARCHAR2(1)"}, {"STATION", "VARCHAR2(10)"},
          {"PROCLIENT", "VARCHAR2(10)"}}},
        {"POSITION",
         QList<Column>{
             {"PDATE", "DATE"}, {"SEG_IND", "VARCHAR2(1)"}, {"SETT_TYPE", "VARCHAR2(1)"}, {"CMCODE", "VARCHAR2(15)"},
             {"MEMTYPE", "VARCHAR2(1)"}, {"TMCODE", "VARCHAR2(15)"}, {"ACTYPE", "VARCHAR2(10)"},
             {"CLIENTCD", "VARCHAR2(10)"}, {"INSTRUMENT_TYPE", "VARCHAR2(10)"}, {"SYMBOL", "VARCHAR2(15)"},
             {"EXPIRY_DATE", "DATE"}, {"CONTNAME", "VARCHAR2(40)"}, {"STRIKE_PRICE", "NUMBER(14,2)"},
             {"OPTIONTYPE", "VARCHAR2(2)"}, {"BFLONGQTY", "NUMBER(18,4)"}, {"BFLONGVAL", "NUMBER(18,4)"},
             {"BFSHORTQTY", "NUMBER(18,4)"}, {"BFSHORTVAL", "NUMBER(18,4)"}, {"BOPEN_QTY", "NUMBER(18,4)"},
             {"BOPEN_VAL", "NUMBER(18,4)"}, {"SOPEN_QTY", "NUMBER(18,4)"}, {"SOPEN_VAL", "NUMBER(18,4)"},
             {"PREEXAS_LONGQTY", "NUMBER(18,4)"}, {"PREEXAS_LONGVAL", "NUMBER(18,4)"},
             {"PREEXAS_SHORTQTY", "NUMBER(18,4)"}, {"PREEXAS_SHORTVAL", "NUMBER(18,4)"},
             {"POSTEXAS_LONGQTY", "NUMBER(18,4)"}, {"POSTEXAS_LONGVAL", "NUMBER(18,4)"},
             {"POSTEXAS_SHORTQTY", "NUMBER(18,4)"}, {"POSTEXAS_SHORTVAL", "NUMBER(18,4)"},
             {"SETTPRICE", "NUMBER(14,4)"}, {"NETPREM", "NUMBER(18,4)"}, {"MTMSETT_VAL", "NUMBER(18,4)"},
             {"FUTFINSETT_VAL", "NUMBER(18,4)"}, {"CLOSPRICE", "NUMBER(14,4)"},
             {"BUY_DELV_ALL_QTY", "NUMBER(18,4)"}, {"SELL_DELV_ALL_QTY", "NUMBER(18,4)"},
             {"POST_ALL_LONG_QTY", "NUMBER(18,4)"}, {"POST_ALL_SHORT_QTY", "NUMBER(18,4)"},
             {"FINAL_SETTLE_PRICE", "NUMBER(14,4)"},
         }},
        {"BALANCEFILE", {{"PARTY_CODE", "VARCHAR2(10)"}}},
        {"REPCAT$_PARAM_FILE", riskParameterColumns()},
        {"REPCAT$_PARAM_FILE_NCDEX", riskParameterColumns() + QList<Column>{{"MF_NMR", "NUMBER(14,4)"}}},
        // Not indexed: every refresh writes it whole, where keeping an index
        // costs more than its readers of one client save by it.
        {"SYMBOLMARGIN",
         {{"CLIENTCD", "VARCHAR2(10)"}, {"SYMBOL", "VARCHAR2(15)"}, {"SPAN", "NUMBER(14,2)"},
          {"MTMVALUE", "NUMBER(14,2)"}}},
        {"LIVEMARGIN",
         {{"CLIENTCD", "VARCHAR2(10)"}, {"SPAN", "NUMBER(14,2)"}, {"MTMVALUE", "NUMBER(14,2)"},
          {"FINBAL", "NUMBER(14,2)"}, {"PL", "NUMBER(14,2)"}}},
        {"BRANCHMST", {{"CODE", "VARCHAR2(20)"}, {"NAME", "VARCHAR2(100)"}, {"ACTIVE", "VARCHAR2(10)"}}},
        // The slab screen addresses its rows by their identity.
        {"COBROKSLAB",
         {{"ROW_ID", "ROWID"}, {"SLBFROM", "DATE"}, {"SLBTO", "DATE"}, {"SLB_CLIENTCD", "VARCHAR2(10)"},
          {"SLB_BROKTYPE", "VARCHAR2(2)"}, {"SLB_SIDEFLAG", "VARCHAR2(1)"}, {"FIXEDBROK", "NUMBER(14,6)"},
          {"FIXMIN", "NUMBER(14,2)"}, {"OPTIONEXPIRY", "NUMBER(14,6)"}, {"EXCHANGE", "VARCHAR2(10)"},
          {"SLB_INSTRUMENT", "VARCHAR2(10)"}, {"BROKTYPE", "VARCHAR2(10)"}, {"SLABIDFLAG", "VARCHAR2(1)"},
          {"SLB_SYMBOL", "VARCHAR2(15)"}}},
        // Exactly two columns: the query builder inserts by position.
        {"QUERYTABLE", {{"NAME", "VARCHAR2(50)"}, {"QUERY", "VARCHAR2(4000)"}}},
        // The older trade and price tables of two reports.
        {"FOTRNMAST",
         {{"CLIENTCODE", "VARCHAR2(10)"}, {"USERID", "VARCHAR2(10)"}, {"SYMBOL", "VARCHAR2(15)"},
          {"EXPIRYDATE", "DATE"}, {"SECURITYNAME", "VARCHAR2(30)"}, {"TRN_QTY", "NUMBER(15,4)"},
          {"TRADEPRICE", "NUMBER(14,4)"}, {"TRADE_DATE", "DATE"}, {"TRADESTATUS", "VARCHAR2(5)"}}},
        {"FODAILYPRICE",
         {{"WDATE", "DATE"}, {"CONTNAME", "VARCHAR2(30)"}, {"CLOSPRICE", "NUMBER(14,4)"}, {"EXPIRYDATE", "DATE"},
          {"OPTIONTYPE", "VARCHAR2(2)"}, {"STRIKEPRICE", "NUMBER(14,2)"}}},
        // Read over the back-office link only; a new back office built by this
        // code has them too.
        {"PARTYMST_FIXES",
         {{"PARTY_CD", "VARCHAR2(10)"}, {"EXCHANGE", "VARCHAR2(10)"}, {"CASHMARGINACCOUNTCODE", "VARCHAR2(10)"},
          {"SHORTCODE", "VARCHAR2(10)"}}},
        {"SECURITYDEPOSIT",
         {{"EXCHANGE", "VARCHAR2(10)"}, {"CLIENTCD", "VARCHAR2(10)"}, {"SCRIPCD", "VARCHAR2(10)"},
          {"DQTYCREDIT", "NUMBER(15,4)"}, {"DQTYDEBIT", "NUMBER(15,4)"}}},
        {"RATEFILE", {{"RATE_CODE", "VARCHAR2(10)"}, {"WDATE", "DATE"}, {"CLOS", "NUMBER(14,4)"}}},
        {"SHAREMST", {{"SH_CODE", "VARCHAR2(10)"}, {"VARIANCE", "NUMBER(6,2)"}}},
    };
}

// The rows of CUSTOM_VIEW, each named after a column of CLIENT_SUMM. Rows with a blank group, 0 to
// 15, match the columns CLIENT_SUMM is created with, in the same order. Rows with a letter match
// columns that steps add to it later. A new column to be shown thus needs a step for CLIENT_SUMM,
// a row here under a letter, and a step that names the row.
QList<CustomViewRow> makeCustomViewRows()
{
    // The narration comes last here, unlike in CustomViewRow, so that it can be left out; the
    // row's name then serves for it. Row 17 is the one that gives its own, "%UTILIZATION" for
    // PER_UTILIZATION.
    const auto row = [](int index, const char* name, const char* req, const char* type, char group,
                        const char* narration = nullptr) {
        // Filled by position, so the order must follow the members of CustomViewRow. Name,
        // narration, required and type are neighbours and are all strings: two of them swapped
        // would still compile.
        return CustomViewRow{index, QString::fromLatin1(name), QString::fromLatin1(narration ? narration : name),
                             QString::fromLatin1(req), QString::fromLatin1(type), QChar::fromLatin1(group)};
    };
    // The indexes run from 0 to 29 without a gap and end up in FIELDINDEX, a NUMBER(2), which
    // leaves room up to 99. Rows 0 to 9 are required, those from 10 on are not. Names and
    // narrations must fit the 20 characters of FIELDNAME and FIELDNARR. The letters A to G mark
    // rows that belong together, such as D for the four TAVRO rows.
    return {
        row(0, "CODE", "Y", "CHAR", ' '),
        row(1, "MCX_DEPOSIT", "Y", "DOUBLE", ' '),
        row(2, "MCX_MARGIN", "Y", "DOUBLE", ' '),
        row(3, "MCX_MTM", "Y", "DOUBLE", ' '),
        row(4, "NCDEX_DEPOSIT", "Y", "DOUBLE", ' '),
        row(5, "NCDEX_MARGIN", "Y", "DOUBLE", ' '),
        row(6, "NCDEX_MTM", "Y", "DOUBLE", ' '),
        row(7, "MCX_NET", "Y", "DOUBLE", ' '),
        row(8, "NCDEX_NET", "Y", "DOUBLE", ' '),
        row(9, "COMB_NET", "Y", "DOUBLE", ' '),
        row(10, "TOTAL_DEPOSIT", "N", "DOUBLE", ' '),
        row(11, "TOTAL_MARGIN", "N", "DOUBLE", ' '),
        row(12, "TOTAL_MTM", "N", "DOUBLE", ' '),
        row(13, "MCX_SAMEDAY", "N", "DOUBLE", ' '),
        row(14, "NCDEX_SAMEDAY", "N", "DOUBLE", ' '),
        row(15, "OVER_AMT", "N", "DOUBLE", ' '),
        row(16, "NET_BAL", "N", "DOUBLE", 'A'),
        row(17, "PER_UTILIZATION", "N", "DOUBLE", 'A', "%UTILIZATION"),
        row(18, "RISK_PER", "N", "DOUBLE", 'B'),
        row(19, "DEPMTM", "N", "DOUBLE", 'C'),
        row(20, "DEPMTMPER", "N", "DOUBLE", 'C'),
        row(21, "TAVRO_DEPOSIT", "N", "DOUBLE", 'D'),
        row(22, "TAVRO_MARGIN", "N", "DOUBLE", 'D'),
        row(23, "TAVRO_MTM", "N", "DOUBLE", 'D'),
        row(24, "TAVRO_NET", "N", "DOUBLE", 'D'),
        row(25, "CAP_DEPOSIT", "N", "DOUBLE", 'E'),
        row(26, "CAP_HOLDING", "N", "DOUBLE", 'E'),
        row(27, "TRNXCHRG", "N", "DOUBLE", 'F'),
        row(28, "CTT", "N", "DOUBLE", 'F'),
        row(29, "MCX_LASTEXPO", "N", "DOUBLE", 'G'),
    };
}

// The rows CUSTOM_VIEW is created with: those of the blank group, 0 to 15. The lettered rows are
// left out because steps of the schema run name them, and giving them here too would put them in
// twice.
QList<SeedRow> customViewSeeds()
{
    QList<SeedRow> seeds;
    // This runs while deskTables() is still building its list, so customViewRows() must not depend
    // on deskTables(): calling back into a static that is being initialised is undefined
    // behaviour.
    for (const CustomViewRow& r : customViewRows()) {
        if (r.group == QLatin1Char(' '))
            seeds.append(customViewSeed(r));
    }
    return seeds;
}

// One NUMBER(14,2) column for each name, in the order given. That type holds 12 digits before the
// point and 2 after it, so 1234.567 is stored as 1234.57 on PostgreSQL.
QList<Column> clientSummaryAmounts(const QStringList& names)
{
    QList<Column> cols;
    for (const QString& n : names)
        cols.append({n, "NUMBER(14,2)"});
    return cols;
}

// The desk's own tables as first created. They are the tables that the schema run's create steps
// name, in the same order, and deskTable() finds a definition by name. A table added here is not
// created by the schema run until a step there names it.
QList<Table> makeDeskTables()
{
    // Types are those of the first creation, not the final ones. REFTIME starts as NUMBER(1),
    // enough for its first value 2, and step 16 makes it NUMBER(5,2), which also takes fractions.
    // TRADEFILE grows from 100 to 150 characters in the same step. OCM_UNDRLNG_TOKN_NM starts as
    // NUMBER(15) and becomes text in step 21. Changing a type here alone leaves the step to change
    // it again afterwards.
    return {
        {"PARAMETER",
         {{"TRADEFILE", "VARCHAR2(100)"}, {"TRADETIME", "NUMBER(3,1)"}, {"RATEFILE", "VARCHAR2(100)"},
          {"RATETIME", "NUMBER(3,1)"}, {"PROCODE", "VARCHAR2(10)"}, {"REFTIME", "NUMBER(1)"}},
         {},
         {{{"TRADEFILE", "TRADETIME", "RATEFILE", "RATETIME", "PROCODE", "REFTIME"},
           {QStringLiteral("c:\\trade.txt"), 1, QStringLiteral("c:\\rate.txt"), 1, QStringLiteral("PRO"), 2}}}},
        {"SUBID",
         {{"BRANCHCODE", "VARCHAR2(10)"}, {"CLIENTID", "VARCHAR2(10)"}, {"CODE", "VARCHAR2(10)"},
          {"EXCHANGE", "VARCHAR2(6)"}}},
        {"NETPOS",
         {{"CODE", "VARCHAR2(10)"}, {"INSTRUMENT_TYPE", "VARCHAR2(6)"}, {"SYMBOL", "VARCHAR2(10)"},
          {"EXPIRYDATE", "DATE"}, {"OPTIONTYPE", "VARCHAR2(2)"}, {"STRIKEPRICE", "NUMBER(14,2)"},
          {"BFQTY", "NUMBER(10)"}, {"PURQTY", "NUMBER(10)"}, {"PUR_VALUE", "NUMBER(14,2)"},
          {"SALEQTY", "NUMBER(10)"}, {"SALE_VALUE", "NUMBER(14,2)"}, {"NET_QTY", "NUMBER(10)"},
          {"NET_VALUE", "NUMBER(14,2)"}, {"CLOSE_RATE", "NUMBER(14,2)"}, {"MTM", "NUMBER(14,2)"}}},
        {"EXPALERT", {{"EXPIRYDATE", "DATE"}}},
        {"CLIENT_SUMM",
         QList<Column>{{"CODE", "VARCHAR2(15)"}}
             + clientSummaryAmounts({"MCX_DEPOSIT", "MCX_MARGIN", "MCX_MTM", "NCDEX_DEPOSIT", "NCDEX_MARGIN",
                                     "NCDEX_MTM", "MCX_NET", "NCDEX_NET", "COMB_NET", "TOTAL_DEPOSIT",
                                     "TOTAL_MARGIN", "TOTAL_MTM", "MCX_SAMEDAY", "NCDEX_SAMEDAY", "OVER_AMT"})},
        {"MARGINBENMST",
         {{"EXCHANGE", "VARCHAR2(10)"}, {"SYMBOL1", "VARCHAR2(10)"}, {"LOTRATIO1", "NUMBER(5)"},
          {"SYMBOL2", "VARCHAR2(10)"}, {"LOTRATIO2", "NUMBER(5)"}}},
        {"CUSTOM_VIEW",
         {{"FIELDINDEX", "NUMBER(2)"}, {"FIELDNAME", "VARCHAR2(20)"}, {"FIELDNARR", "VARCHAR2(20)"},
          {"FIELDREQ", "VARCHAR2(1)"}, {"FIELDWIDTH", "NUMBER(3)"}, {"FIELDTYPE", "VARCHAR2(10)"}},
         {},
         customViewSeeds()},
        {"TRCOM", tradeStagingColumns()},
        {"TRCOM_NCDEX", tradeStagingColumns()},
        {"NCDEX_BMS_RPF",
         {{"TAG_NAME", "VARCHAR2(50)"}, {"OCM_TOKN_NM", "VARCHAR2(10)"}, {"OCM_INS_TYPE", "VARCHAR2(10)"},
          {"OCM_SMBL", "VARCHAR2(15)"}, {"OCM_EXP_DT", "DATE"}, {"OCM_OPTN_TYP", "VARCHAR2(3)"},
          {"OCM_STRK_PRC", "NUMBER(3)"}, {"OCM_UNDRLNG_TOKN_NM", "NUMBER(15)"}, {"OCM_FUT_OPT_FLG", "VARCHAR2(5)"},
          {"OCM_MF_NMR", "NUMBER(15,6)"}, {"OCM_MF_DMR", "NUMBER(15,6)"}, {"OCM_ISUE_MTRTY_DATE", "DATE"},
          {"OCM_LTP", "NUMBER(15,6)"}, {"OCM_MAX_RISK_VAL", "NUMBER(15,6)"}, {"OCM_STLMNT_PRCE", "NUMBER(15,6)"},
          {"OCM_LNG_ADHC_MRGN_PRCNTG", "NUMBER(15,6)"}, {"OCM_SHRT_ADHC_MRGN_PRCNTG", "NUMBER(15)"},
          {"OLP_SMBL", "VARCHAR2(15)"}, {"OLP_LAG1", "NUMBER(5)"}, {"OLP_LAG2", "NUMBER(5)"},
          {"OLP_LAG3", "NUMBER(5)"}, {"OLP_LAG4", "NUMBER(5)"}, {"OLP_LAG5", "NUMBER(5)"},
          {"OLP_PRIO", "NUMBER(5)"}, {"OLP_IM_MULT", "NUMBER(15,6)"}, {"OLP_EM_MULT", "NUMBER(15,6)"}}},
    };
}

using O = Op;

// The schema run's steps, numbered 1 to 29. A number may cover several entries, as 6 does, so it
// names a stage and not a single change. Order counts wherever a later entry builds on an earlier
// one: CUSTOM_VIEW is created in 12, gets its further rows in 13 and loses old ones in 25, and
// TRX_PER is added in 22 and retyped in 23.
QList<Step> makeSchemaRunSteps()
{
    // An entry gives its number, its kind, the table, then a column and its type where the kind
    // needs them. For the kinds that work on view rows the fourth value is a row's name instead:
    // in step 13 it is the first row of a group, so NET_BAL stands for group A, which also holds
    // PER_UTILIZATION. The client codes of step 16 are already 10 wide in the definitions, so only
    // older, wider tables change there. The rows deleted in step 25 are not in customViewRows(),
    // so a table filled from it has none of them.
    return {
        {1, O::CreateTable, "PARAMETER"},
        {2, O::AddColumn, "PARAMETER", "MEMBERID", "VARCHAR2(10)"},
        {2, O::AddColumn, "PARAMETER", "COM_LINK", "VARCHAR2(15)"},
        {2, O::AddColumn, "PARAMETER", "USERIDIMP", "VARCHAR2(1) DEFAULT 'N'"},
        {2, O::AddColumn, "PARAMETER", "PCLOSDATE", "DATE"},
        {2, O::AddColumn, "PARAMETER", "NTRADEFILE", "VARCHAR2(100)"},
        {2, O::AddColumn, "PARAMETER", "NRATEFILE", "VARCHAR2(100)"},
        {2, O::AddColumn, "PARAMETER", "NCDEXENABLE", "VARCHAR2(10)"},
        {2, O::AddColumn, "PARAMETER", "MCXENABLE", "VARCHAR2(10)"},
        {3, O::AddColumn, "SYMBOLMARGIN", "EXCHANGE", "VARCHAR2(10)"},
        {3, O::AddColumn, "LIVEMARGIN", "EXCHANGE", "VARCHAR2(10)"},
        {3, O::AddColumn, "NETPOS", "EXCHANGE", "VARCHAR2(10)"},
        {4, O::CreateTable, "SUBID"},
        {5, O::CreateTable, "NETPOS"},
        {6, O::AddColumn, "NETPOS", "MKTLOT", "NUMBER(8)"},
        {6, O::AddColumn, "POSITION", "EXCHANGE", "VARCHAR2(10)"},
        {6, O::AddColumn, "COMTMPER", "EXCHANGE", "VARCHAR2(10)"},
        {6, O::AddColumn, "COMTMPER", "EXPIRYDATE", "DATE"},
        {6, O::AddColumn, "NETPOS", "EXPO", "NUMBER(14,2)"},
        {6, O::AddColumn, "NETPOS", "EXPOMGN", "NUMBER(14,2)"},
        {6, O::AddColumn, "PARAMETER", "EXPOMGN_CAL", "VARCHAR2(1) DEFAULT '1'"},
        {6, O::AddColumn, "PARAMETER", "MCX_DEPOSIT", "NUMBER(14,2)"},
        {6, O::AddColumn, "DLYMGN", "CASHMGNLNG", "NUMBER(14,2)"},
        {6, O::AddColumn, "DLYMGN", "CASHMGNSHORT", "NUMBER(14,2)"},
        {6, O::AddColumn, "PARAMETER", "NCDEX_DEPOSIT", "NUMBER(14,2)"},
        {6, O::AddColumn, "PARAMETER", "NMEMBERID", "VARCHAR2(10)"},
        {6, O::AddColumn, "PARAMETER", "CTCLIDFLAG", "VARCHAR2(1) DEFAULT 'N'"},
        {6, O::AddColumn, "SUBID", "RECORDTYPE", "VARCHAR2(1)"},
        {6, O::AddColumn, "COBRANCHFILE", "IDNAME", "VARCHAR2(10)"},
        {6, O::AddColumn, "PARTYMST", "LIMIT_PER", "NUMBER(14,2)"},
        {6, O::AddColumn, "PARTYMST", "EXPOMGN_PER", "NUMBER(14,2)"},
        {6, O::AddColumn, "PARTYMST", "STATUS", "VARCHAR2(10)"},
        {6, O::AddColumn, "NETPOS", "LOTSIZE", "NUMBER(8)"},
        {6, O::AddColumn, "NETPOS", "MULTIPLIER", "NUMBER(14,9)"},
        {6, O::AddColumn, "NETPOS", "AVGRATE", "NUMBER(14,2)"},
        {6, O::AddColumn, "NETPOS", "ADDMARGIN", "NUMBER(14,2)"},
        {6, O::AddColumn, "NETPOS", "SAMEDAY_NETVALUE", "NUMBER(14,2)"},
        {6, O::AddColumn, "SYMBOLMARGIN", "ADDMARGIN", "NUMBER(14,2)"},
        {6, O::AddColumn, "NETPOS", "SAMEDAY_PL", "NUMBER(14,2)"},
        {6, O::AddColumn, "PARAMETER", "COMB_DEP", "VARCHAR2(1) DEFAULT 'N'"},
        {6, O::AddColumn, "PARAMETER", "VANTRO_NEW", "VARCHAR2(1) DEFAULT 'N'"},
        {6, O::AddColumn, "PARAMETER", "GRID1_WIDTH", "NUMBER(5)"},
        {6, O::AddColumn, "SYMBOLMARGIN", "SPAN_BEN", "NUMBER(14,2)"},
        {7, O::CreateTable, "EXPALERT"},
        {8, O::CreateTable, "CLIENT_SUMM"},
        {9, O::AddColumn, "CLIENT_SUMM", "TAVRO_DEPOSIT", "NUMBER(14,2)"},
        {9, O::AddColumn, "CLIENT_SUMM", "TAVRO_MARGIN", "NUMBER(14,2)"},
        {9, O::AddColumn, "CLIENT_SUMM", "TAVRO_MTM", "NUMBER(14,2)"},
        {9, O::AddColumn, "CLIENT_SUMM", "TAVRO_NET", "NUMBER(14,2)"},
        {9, O::AddColumn, "CLIENT_SUMM", "CAP_DEPOSIT", "NUMBER(14,2)"},
        {9, O::AddColumn, "CLIENT_SUMM", "CAP_HOLDING", "NUMBER(14,2)"},
        {9, O::AddColumn, "CLIENT_SUMM", "NET_BAL", "NUMBER(14,2)"},
        {9, O::AddColumn, "CLIENT_SUMM", "PER_UTILIZATION", "NUMBER(14,2)"},
        {9, O::AddColumn, "CLIENT_SUMM", "RISK_PER", "NUMBER(14,2)"},
        {10, O::AddColumn, "CLIENT_SUMM", "DEPMTM", "NUMBER(14,2)"},
        {10, O::AddColumnWithPrevious, "CLIENT_SUMM", "DEPMTMPER", "NUMBER(14,2)"},
        {11, O::CreateTable, "MARGINBENMST"},
        {12, O::CreateTable, "CUSTOM_VIEW"},
        {13, O::InsertViewGroup, "CUSTOM_VIEW", "NET_BAL"},
        {13, O::InsertViewGroup, "CUSTOM_VIEW", "RISK_PER"},
        {13, O::InsertViewGroup, "CUSTOM_VIEW", "DEPMTM"},
        {13, O::InsertViewGroup, "CUSTOM_VIEW", "TAVRO_DEPOSIT"},
        {13, O::InsertViewGroup, "CUSTOM_VIEW", "CAP_DEPOSIT"},
        {13, O::InsertViewGroup, "CUSTOM_VIEW", "TRNXCHRG"},
        {13, O::InsertViewGroup, "CUSTOM_VIEW", "MCX_LASTEXPO"},
        {14, O::CreateTable, "TRCOM"},
        {15, O::AddColumn, "NETPOS", "BEN_FLAG", "VARCHAR2(1) DEFAULT 'N'"},
        {15, O::AddColumn, "NETPOS", "MGN_QTY", "NUMBER(10)"},
        {15, O::AddColumn, "COTRNMAST", "CTCLID", "VARCHAR2(16)"},
        {15, O::AddColumn, "DLYMGN", "EXCHANGE", "VARCHAR2(16) DEFAULT 'NCDEX'"},
        {15, O::AddColumn, "DLYMGN", "DLYMARGIN", "NUMBER(14,2)"},
        {15, O::AddColumn, "DLYMGN", "TENMGN", "NUMBER(14,2)"},
        {15, O::AddColumn, "COBRANCHFILE", "CTCLID", "VARCHAR2(16)"},
        {16, O::ChangeType, "POSITION", "CLIENTCD", "VARCHAR2(10)"},
        {16, O::ChangeType, "COTRNMAST", "CLIENTCODE", "VARCHAR2(10)"},
        {16, O::ChangeType, "NETPOS", "CODE", "VARCHAR2(10)"},
        {16, O::ChangeType, "SYMBOLMARGIN", "CLIENTCD", "VARCHAR2(10)"},
        {16, O::ChangeType, "LIVEMARGIN", "CLIENTCD", "VARCHAR2(10)"},
        {16, O::ChangeType, "PARTYMST", "PAR_CODE", "VARCHAR2(10)"},
        {16, O::ChangeType, "PARTYTRN", "PARTY_CD", "VARCHAR2(10)"},
        {16, O::ChangeType, "PARAMETER", "REFTIME", "NUMBER(5,2)"},
        {16, O::ChangeType, "PARAMETER", "TRADEFILE", "VARCHAR2(150)"},
        {17, O::AddColumn, "COCONTRACTS", "CODE", "NUMBER(10)"},
        {17, O::AddColumn, "CODAILYPRICE", "CODE", "NUMBER(10)"},
        {18, O::ChangeTypeIfPresent, "BALANCEFILE", "PARTY_CODE", "VARCHAR2(10)"},
        {18, O::ChangeTypeIfPresent, "PARAMETER", "TTRADEFILE", "VARCHAR2(100)"},
        {18, O::ChangeTypeIfPresent, "PARAMETER", "TRATEFILE", "VARCHAR2(100)"},
        {19, O::CreateTable, "TRCOM_NCDEX"},
        {20, O::CreateTableNoColumns, "NCDEX_BMS_RPF"},
        // The width the NCDEX contract-master import works with: a narrower
        // one here would undo the import's and fail on the tokens it staged.
        {21, O::ChangeTypeIfPresent, "NCDEX_BMS_RPF", "OCM_TOKN_NM", "VARCHAR2(50)"},
        {21, O::ChangeTypeIfPresent, "NCDEX_BMS_RPF", "OCM_UNDRLNG_TOKN_NM", "VARCHAR2(50)"},
        {22, O::AddColumn, "REPCAT$_PARAM_FILE_NCDEX", "MF_DMR", "NUMBER(14,4)"},
        {22, O::AddColumn, "PARAMETER", "OLDEXP", "VARCHAR2(10)"},
        {22, O::AddColumn, "PARAMETER", "NEWEXP", "VARCHAR2(10)"},
        {22, O::AddColumn, "TRCOM", "CTCL", "VARCHAR2(16)"},
        {22, O::AddColumn, "TRCOM", "TEMP13", "VARCHAR2(10)"},
        {22, O::AddColumn, "TRCOM", "TEMP14", "VARCHAR2(10)"},
        {22, O::AddColumn, "TRCOM", "TEMP15", "VARCHAR2(25)"},
        {22, O::AddColumn, "TRCOM", "TEMP16", "VARCHAR2(25)"},
        {22, O::AddColumn, "TRCOM", "TEMP17", "VARCHAR2(25)"},
        {22, O::AddColumn, "TRCOM", "TEMP18", "VARCHAR2(25)"},
        {22, O::AddColumn, "TRCOM", "TEMP19", "VARCHAR2(25)"},
        {22, O::AddColumn, "TRCOM", "TEMP20", "VARCHAR2(25)"},
        {22, O::AddColumn, "TRCOM", "TEMP21", "VARCHAR2(25)"},
        {22, O::AddColumn, "PARTYMST", "TRX_PER", "NUMBER(14,2)"},
        {23, O::ChangeType, "PARTYMST", "TRX_PER", "NUMBER(14,9)"},
        {24, O::AddColumn, "CLIENT_SUMM", "TRNXCHRG", "NUMBER(14,2)"},
        {24, O::AddColumn, "CLIENT_SUMM", "CTT", "NUMBER(14,2)"},
        {25, O::DeleteViewRow, "CUSTOM_VIEW", "MARGINVSDEPOSIT"},
        {25, O::DeleteViewRow, "CUSTOM_VIEW", "MTMVSDEPOSIT"},
        {25, O::DeleteViewRow, "CUSTOM_VIEW", "MCX_MARGIN_CHANGE"},
        {26, O::ChangeType, "COTRNMAST", "USERID", "VARCHAR2(10)"},
        {27, O::AddColumn, "PARTYMST", "SUBBRANCHIND", "VARCHAR2(20)"},
        {27, O::AddColumn, "PARAMETER", "BR_RATE", "VARCHAR2(1) DEFAULT 'N'"},
        {28, O::ChangeType, "TRCOM_NCDEX", "TEMP12", "VARCHAR2(15)"},
        {28, O::ChangeType, "NETPOS", "MGN_QTY", "NUMBER(10,2)"},
        {29, O::AddColumn, "DLYMGN", "ELM_LONG", "NUMBER(14,2)"},
        {29, O::AddColumn, "DLYMGN", "ELM_SHORT", "NUMBER(14,2)"},
        {29, O::AddColumn, "PARAMETER", "REALTIMEFINANCIAL", "VARCHAR2(1) DEFAULT 'N'"},
    };
}

// A second list of changes, numbered 1 to 32 with one change to each number. It overlaps the
// schema run: COM_LINK, OLDEXP, NEWEXP, BR_RATE and CTCL, among others, are in both, so a step can
// meet a column the other list has already added. Some columns are only here, such as MCX_LASTEXPO
// of CLIENT_SUMM, although the schema run has a step for the view row of that name.
QList<Step> makeStartupUpgradeSteps()
{
    // What follows the type is kept by sqlType() and reaches the engine as written, so a text
    // default needs its quotes, as 'N' does, while DIVI_BY takes a bare 1. Adding a column with a
    // default gives that value to the rows already there; without one they hold NULL. TEMP2 is
    // created 5 wide and made 16 wide in step 16.
    QList<Step> steps = {
        {1, O::AddColumn, "PARAMETER", "MCXENABLE", "VARCHAR2(1)"},
        {2, O::AddColumn, "PARAMETER", "COM_LINK", "VARCHAR2(15)"},
        {3, O::AddColumn, "PARAMETER", "TAVROENABLE", "VARCHAR2(1)"},
        {4, O::AddColumn, "PARAMETER", "TTRADEFILE", "VARCHAR2(50)"},
        {5, O::AddColumn, "PARAMETER", "TRATEFILE", "VARCHAR2(50)"},
        {6, O::AddColumn, "PARAMETER", "TMEMBERID", "VARCHAR2(20)"},
        {7, O::AddColumn, "PARAMETER", "OLDEXP", "VARCHAR2(10)"},
        {8, O::AddColumn, "PARAMETER", "NEWEXP", "VARCHAR2(10)"},
        {9, O::AddColumn, "PARAMETER", "ADDMAR_NET", "VARCHAR2(2) DEFAULT 'N'"},
        {10, O::AddColumn, "PARAMETER", "MCX_OTHER", "VARCHAR2(2) DEFAULT 'N'"},
        {11, O::AddColumn, "PARAMETER", "BR_RATE", "VARCHAR2(1) DEFAULT 'N'"},
        {12, O::AddColumn, "PARAMETER", "DIVI_BY", "NUMBER(1) DEFAULT 1"},
        {13, O::AddColumn, "PARAMETER", "MULTI_BY", "VARCHAR2(1) DEFAULT 'N'"},
        {14, O::AddColumn, "PARAMETER", "NCDEX_SPREAD", "VARCHAR2(1) DEFAULT 'N'"},
        {15, O::AddColumn, "TRCOM", "CTCL", "VARCHAR2(16)"},
        {16, O::ChangeType, "TRCOM", "TEMP2", "VARCHAR2(16)"},
        {17, O::AddColumn, "PARAMETER", "REALTIMEFINANCIAL", "VARCHAR2(1) DEFAULT 'N'"},
        {18, O::AddColumn, "TRCOM", "TEMP13", "VARCHAR2(10)"},
        {19, O::AddColumn, "TRCOM", "TEMP14", "VARCHAR2(10)"},
    };
    // The step number runs 5 ahead of the column's: TEMP15 is step 20 and TEMP21 is step 26. The
    // entries above end at 19 and the next one below is 27, so a change to the loop's range means
    // renumbering what comes after it.
    for (int i = 15; i <= 21; ++i)
        steps.append({i + 5, O::AddColumn, "TRCOM", QStringLiteral("TEMP%1").arg(i), "VARCHAR2(25)"});
    // The schema run adds TRNXCHRG and CTT to CLIENT_SUMM in its step 24; NETPOS gets its own pair
    // only here and in the next step.
    steps.append({27, O::AddColumn, "NETPOS", "TRNXCHRG", "NUMBER(14,2)"});
    steps.append({28, O::AddColumn, "NETPOS", "CTT", "NUMBER(14,2)"});
    steps.append({29, O::AddColumn, "PARAMETER", "MCX_USED_DEPOSIT", "NUMBER(14,2)"});
    steps.append({30, O::AddColumn, "PARAMETER", "NCDEX_USED_DEPOSIT", "NUMBER(14,2)"});
    // Plain NUMBER, unlike the other amounts of CLIENT_SUMM, so this one is not held to two
    // decimals.
    steps.append({31, O::AddColumn, "CLIENT_SUMM", "MCX_LASTEXPO", "NUMBER"});
    // The same change as in step 28 of the schema run. The two must name the same width, or each
    // list would undo the other's.
    steps.append({32, O::ChangeType, "TRCOM_NCDEX", "TEMP12", "VARCHAR2(15)"});
    return steps;
}

// The live-rate tables the feeder writes tick by tick through the update
// procedure, one row per broadcast token. CALLPUT and STRIKE come last: older
// tables got them after their creation. TRNDATE keeps the tick's time of day
// too, which a DATE would lose on PostgreSQL.
QList<Table> makeBroadcastTables()
{
    // The two tables look alike but are not interchangeable: the columns stand in a different
    // order, the symbol is SYMBM in one and SYMBL in the other, and the number types differ. HIGH
    // takes 7 digits before the point and 4 after it in SECUMCX, up to 9999999.9999, but 8 and 2
    // in SECUNCDX, up to 99999999.99. Each has an index on TOKEN, so one token's row is found
    // without reading the whole table. The index is given no mark of uniqueness here.
    return {
        {"SECUMCX",
         {{"INSTRUMENT", "VARCHAR2(6)"}, {"TOKEN", "NUMBER(10)"}, {"ASSTOKEN", "NUMBER(10)"},
          {"SYMBM", "VARCHAR2(10)"}, {"ASSSYMBMM", "VARCHAR2(10)"}, {"EXPDATE", "DATE"}, {"UNIT", "NUMBER(12)"},
          {"LOT", "NUMBER(12)"}, {"TICK", "NUMBER(11,4)"}, {"RATE", "NUMBER(11,4)"}, {"HIGH", "NUMBER(11,4)"},
          {"LOW", "NUMBER(11,4)"}, {"AVGRATE", "NUMBER(11,4)"}, {"TRDQTY", "NUMBER(12)"},
          {"CLOSERATE", "NUMBER(11,4)"}, {"TRNDATE", "TIMESTAMP"}, {"QTY", "NUMBER(10)"}, {"CASHRATE", "NUMBER(18,7)"},
          {"LTIME", "NUMBER(15)"}, {"CALLPUT", "VARCHAR2(2)"}, {"STRIKE", "NUMBER"}},
         {{"SECUMCX_idx", {"TOKEN"}}}},
        {"SECUNCDX",
         {{"TOKEN", "NUMBER(10)"}, {"ASSTOKEN", "NUMBER(5)"}, {"INSTRUMENT", "VARCHAR2(6)"},
          {"SYMBL", "VARCHAR2(10)"}, {"EXPDATE", "DATE"}, {"TICKSIZE", "NUMBER(5)"}, {"RATE", "NUMBER"},
          {"HIGH", "NUMBER(10,2)"}, {"LOW", "NUMBER(10,2)"}, {"AVGRATE", "NUMBER(10,2)"}, {"TRDQTY", "NUMBER(12)"},
          {"CLOSERATE", "NUMBER(10,2)"}, {"TRNDATE", "TIMESTAMP"}, {"LOT", "NUMBER"}, {"LTIME", "NUMBER"},
          {"CALLPUT", "VARCHAR2(2)"}, {"STRIKE", "NUMBER"}},
         {{"SECUNCDX_idx", {"TOKEN"}}}},
    };
}

} // namespace

// Like the other accessors below, this builds its list on the first call and returns the same
// object from then on. C++ makes that first call safe for several threads at once, and the
// reference stays valid until the program's statics are destroyed. The list is const, so callers
// can share it without a lock.
const QList<Table>& broadcastTables()
{
    static const QList<Table> tables = makeBroadcastTables();
    return tables;
}

const QList<Table>& backOfficeTables()
{
    static const QList<Table> tables = makeBackOfficeTables();
    return tables;
}

// The first call also builds the list behind customViewRows(), from which CUSTOM_VIEW takes its
// first rows.
const QList<Table>& deskTables()
{
    static const QList<Table> tables = makeDeskTables();
    return tables;
}

// Kept apart from deskTables(), so code that walks that list does not meet this table, and
// deskTable("DESKSETUP") throws.
const Table& preparationMarkTable()
{
    // ITEM is the primary key, so an item can have one row at most and a second insert of it
    // fails. DONE is a DATE and keeps the day without a time. The table has no further index and
    // no first rows.
    static const Table table{"DESKSETUP", {{"ITEM", "VARCHAR2(30) PRIMARY KEY"}, {"DONE", "DATE"}}};
    return table;
}

// Finds a desk table's definition by its exact name; the comparison minds case, so "netpos" is not
// found. Back-office and broadcast tables are not searched: COTRNMAST throws here although it has
// a definition. The reference points into the static list and can be kept.
const Table& deskTable(const QString& name)
{
    for (const Table& t : deskTables()) {
        if (t.name == name)
            return t;
    }
    // An unknown name throws instead of giving an empty table, from which a CREATE TABLE without
    // columns would be built.
    throw DbError(QStringLiteral("No definition of table %1").arg(name));
}

// The list is in the order of its numbers, so a caller that goes through it from front to back
// meets each CreateTable entry before the entries with higher numbers.
const QList<Step>& schemaRunSteps()
{
    static const QList<Step> steps = makeSchemaRunSteps();
    return steps;
}

// Also in rising order of its numbers. These are counted apart from those of the schema run: 16
// here changes TRCOM, while 16 there changes client codes, so a number means nothing without its
// list.
const QList<Step>& startupUpgradeSteps()
{
    static const QList<Step> steps = makeStartupUpgradeSteps();
    return steps;
}

// Holds the rows of every group, blank and lettered. A caller that wants only those of a new table
// must filter by group, as customViewSeeds() does.
const QList<CustomViewRow>& customViewRows()
{
    static const QList<CustomViewRow> rows = makeCustomViewRows();
    return rows;
}

// Turns a view row into the form in which first rows are given: column names and, beside them,
// their values. Both kinds of row, those of a new table and those added later, can take the same
// form through it.
SeedRow customViewSeed(const CustomViewRow& r)
{
    // The names and values pair up by position, so both lists must change together. FIELDWIDTH is
    // left out and stays NULL, as the column has no default. The group is not stored either: it
    // exists only in this program, and a row read back from the table does not tell which group it
    // came from.
    return {{"FIELDINDEX", "FIELDNAME", "FIELDNARR", "FIELDREQ", "FIELDTYPE"},
            {r.index, r.name, r.narration, r.required, r.type}};
}

} // namespace schema
