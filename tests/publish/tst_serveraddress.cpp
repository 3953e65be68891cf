// SPDX-License-Identifier: GPL-3.0-or-later
#include "CurlFileTransfer.h"
#include "ServerAddress.h"
#include "Texts.h"
#include "UploadLog.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using Protocol = ServerAddress::Protocol;
Q_DECLARE_METATYPE(Protocol)

// The server address forms, and the upload record's lines and cap.
class TestServerAddress : public QObject
{
    Q_OBJECT
private slots:
    void addressForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<Protocol>("protocol");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("host") << "cam.example.org" << true << Protocol::Ftp << "cam.example.org"
                              << 21;
        QTest::newRow("host:port")
            << " 10.0.0.5:2121 " << true << Protocol::Ftp << "10.0.0.5" << 2121;
        QTest::newRow("ftp://") << "FTP://host/" << true << Protocol::Ftp << "host" << 21;
        QTest::newRow("ftpes://") << "ftpes://host" << true << Protocol::FtpExplicitTls << "host"
                                  << 21;
        QTest::newRow("ftps://") << "ftps://host" << true << Protocol::FtpImplicitTls << "host"
                                 << 990;
        QTest::newRow("ftps:// with port")
            << "ftps://host:4990" << true << Protocol::FtpImplicitTls << "host" << 4990;
        QTest::newRow("sftp://") << "sftp://host" << true << Protocol::Sftp << "host" << 22;
        QTest::newRow("IPv6 with port")
            << "sftp://[::1]:2222" << true << Protocol::Sftp << "::1" << 2222;
        QTest::newRow("bare IPv6") << "fe80::1" << true << Protocol::Ftp << "fe80::1" << 21;
        QTest::newRow("http") << "http://host" << false << Protocol::Ftp << "" << 0;
        QTest::newRow("scp") << "scp://host" << false << Protocol::Ftp << "" << 0;
        QTest::newRow("path") << "ftp://host/pub" << false << Protocol::Ftp << "" << 0;
        QTest::newRow("login in it") << "ftp://cam:pw@host" << false << Protocol::Ftp << "" << 0;
        QTest::newRow("port 0") << "host:0" << false << Protocol::Ftp << "" << 0;
        QTest::newRow("port text") << "host:ftp" << false << Protocol::Ftp << "" << 0;
        QTest::newRow("blank inside") << "my host" << false << Protocol::Ftp << "" << 0;
        QTest::newRow("no host") << "sftp://:22" << false << Protocol::Ftp << "" << 0;
    }
    void addressForms()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(Protocol, protocol);
        QFETCH(QString, host);
        QFETCH(int, port);
        const std::optional<ServerAddress> address = ServerAddress::parse(text);
        QCOMPARE(address.has_value(), accepted);
        if (!accepted)
            return;
        QCOMPARE(address->protocol, protocol);
        QCOMPARE(address->host, host);
        QCOMPARE(address->port, port);
    }

    void remoteNamesInUrls()
    {
        const ServerAddress ftp = *ServerAddress::parse(QStringLiteral("ftpes://h:2121"));
        QCOMPARE(ftp.url(QStringLiteral("/pub/cam.jpg")),
                 QStringLiteral("ftp://h:2121//pub/cam.jpg"));
        QCOMPARE(ftp.url(QStringLiteral("cam 1.jpg")), QStringLiteral("ftp://h:2121/cam%201.jpg"));
        const ServerAddress sftp = *ServerAddress::parse(QStringLiteral("sftp://h"));
        QCOMPARE(sftp.url(QStringLiteral("/srv/cam.jpg")),
                 QStringLiteral("sftp://h:22/srv/cam.jpg"));
        QCOMPARE(sftp.url(QStringLiteral("cam.jpg")), QStringLiteral("sftp://h:22/~/cam.jpg"));
        QCOMPARE(sftp.urlForRecord(QStringLiteral("cam"), QStringLiteral("cam.jpg")),
                 QStringLiteral("sftp://cam@h:22/cam.jpg"));
        QCOMPARE(ServerAddress::withoutPassword(QStringLiteral("ftp://cam:s3cret@host")),
                 QStringLiteral("ftp://cam@host"));
        QCOMPARE(ServerAddress::withoutPassword(QStringLiteral("host:21")),
                 QStringLiteral("host:21"));
    }

    void anUnsupportedAddressIsRefusedAndRecordedWithoutItsPassword()
    {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        QTemporaryDir folder;
        const QString local = folder.filePath(QStringLiteral("Picture.jpg"));
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("jpeg") == 4);
        file.close();
        UploadLog log(folder.filePath(QStringLiteral("data/uploads.log")));
        TransferOptions options;
        options.uploadLog = &log;
        CurlFileTransfer transfer;
        transfer.setOptions(options);
        transfer.setServerName(
            QStringLiteral("ftp://cam:s3cret@127.0.0.1:%1").arg(listener.serverPort()));
        transfer.setLoginName(QStringLiteral("cam"));
        transfer.setLoginPassword(QStringLiteral("s3cret"));
        QSignalSpy states(&transfer, &FileTransfer::TransferStateChanged);
        transfer.RunCommand(FileTransfer::sendCommand(local, QStringLiteral("cam.jpg")));
        QVERIFY(states.wait(10000));
        QCOMPARE(states.first().first().toInt(), int(FileTransfer::Failed));
        const QString expected =
            QString(texts::transferUnsupportedAddress) +
            QStringLiteral("ftp://cam@127.0.0.1:%1").arg(listener.serverPort());
        QCOMPARE(transfer.errorText(), expected);
        QVERIFY(!listener.waitForNewConnection(200));

        QFile written(log.path());
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString line = QString::fromUtf8(written.readAll());
        QVERIFY(line.endsWith(QLatin1String("\t0\t") + line.section(QLatin1Char('\t'), 3, 3) +
                              QLatin1Char('\t') + expected + QLatin1Char('\n')));
        QVERIFY(!line.contains(QLatin1String("s3cret")));
    }

    void aFullRecordIsRenamedAside()
    {
        QTemporaryDir folder;
        UploadLog log(folder.filePath(QStringLiteral("uploads.log")), 4000);
        UploadLog::Entry entry;
        entry.when = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
        entry.address = QStringLiteral("ftp://cam@host:21/cam.jpg");
        entry.bytes = 1234;
        for (int i = 0; i < 200; ++i) {
            entry.milliseconds = i;
            // A server reply with a line break.
            entry.result = QStringLiteral("530 no\nway");
            QVERIFY(log.append(entry));
            QVERIFY(QFileInfo(log.path()).size() <= 4000);
        }
        QStringList lines;
        for (const QString& path : {log.path() + QLatin1String(".1"), log.path()}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.size() <= 4000);
            lines += QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        // Whole lines, the newest kept, in order, none missing.
        QVERIFY(lines.size() > 60);
        const int oldest = lines.first().section(QLatin1Char('\t'), 3, 3).toInt();
        QCOMPARE(lines.size(), 200 - oldest);
        QCOMPARE(lines.last().section(QLatin1Char('\t'), 3, 3), QStringLiteral("199"));
        for (const QString& line : lines) {
            QCOMPARE(line.split(QLatin1Char('\t')).size(), 5);
            QVERIFY(line.startsWith(QLatin1String("2024-05-01T12:00:00")));
            QVERIFY(line.endsWith(QLatin1String("\t530 no way")));
        }
    }
};

QTEST_GUILESS_MAIN(TestServerAddress)
#include "tst_serveraddress.moc"
