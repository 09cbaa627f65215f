#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>

// A small HTTP server on 127.0.0.1 standing in for the SMS gateway: it
// records each request and answers every one with `status`, or never
// answers when `answer` is false. It runs on the test's thread, served by
// the event loop the sender waits in.
class GatewayServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    GatewayServer();
    QString url(const QString& path = QStringLiteral("/api/send")) const;
    quint16 port() const { return m_server.serverPort(); }
    void stop() { m_server.close(); }
    // A port on which nothing listens.
    static quint16 closedPort();

    int status = 200;
    bool answer = true;
    QList<Request> requests;

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QMap<QTcpSocket*, QByteArray> m_pending;
};
