/*
 * Gathers the bytes of each connection until a whole HTTP request is there, then records it and,
 * if wanted, sends a fixed reply. The constructor listens on a port the system picks and routes
 * each socket's readyRead to serve(), which keeps unfinished requests per socket in m_pending
 * between calls.
 */
#include "tests/reports/gatewayserver.h"

#include <QTcpSocket>

GatewayServer::GatewayServer()
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

QString GatewayServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

quint16 GatewayServer::closedPort()
{
    // The system picks a free port and closing the probe releases it, so a later connection is
    // refused unless another process has taken the port meanwhile.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void GatewayServer::serve(QTcpSocket* socket)
{
    QByteArray& data = m_pending[socket];
    data += socket->readAll();
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    Request r;
    const QList<QByteArray> lines = data.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.method = first.value(0);
    r.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            r.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    const qsizetype length = r.headers.value("content-length", "0").toLongLong();
    // The 4 is the blank line's length: headers ending at 40 with a body of 5 need 49 bytes. Until
    // then the next readyRead goes on.
    if (data.size() < end + 4 + length)
        return;
    r.body = data.mid(end + 4, length);
    // This ends the life of the reference `data`, so the body is copied out first.
    m_pending.remove(socket);
    requests.append(r);
    if (!answer)
        return;
    socket->write(QByteArray("HTTP/1.1 ") + QByteArray::number(status) + (status < 300 ? " OK" : " Server Error")
                  + "\r\nContent-Type: text/plain\r\nContent-Length: 4\r\nConnection: close\r\n\r\nDone");
    socket->disconnectFromHost();
}
