#pragma once
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

// Trade lines in the layouts of the three trade files the desk reads at every
// refresh: the MCX and NCDEX comma files and the platform's file.
namespace tradegen {

struct TradeLine {
    qint64 tradeNo = 0;
    qint64 orderNo = 0;
    QString instrumentType = QStringLiteral("FUTCOM");
    QString symbol;
    QDate expiry;
    QString userId;
    bool buy = true;
    double quantity = 0;   // unsigned: contracts (MCX, platform) or units (NCDEX)
    double price = 0;
    QString clientId;
    QString memberId;
    QDateTime time;
    QString terminal;      // MCX: the user id with its terminal tag
    QString ctcl;          // CTCL id of the terminal
};

// The MCX comma layout, 36 fields, the symbol quoted as some files have it.
QByteArray mcxTradeLine(const TradeLine& t);
// The NCDEX comma layout, 26 fields.
QByteArray ncdexTradeLine(const TradeLine& t);
// The platform's layout, 23 fields; its file starts with tavroHeading().
QByteArray tavroTradeLine(const TradeLine& t);
QByteArray tavroHeading();

} // namespace tradegen
