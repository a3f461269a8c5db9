#pragma once

#include <QByteArray>
#include <QString>

// One device comment of the snapshot.
class ModelCommentInfo
{
public:
    static constexpr int kMaxCommentLength = 128;

    ModelCommentInfo() = default;
    // A comment over the limit is left empty.
    ModelCommentInfo(const QByteArray &mac, const QString &comment);

    QByteArray GetMacAddr() const { return m_mac; }
    void SetMacAddr(const QByteArray &mac) { m_mac = mac; }
    QString GetComment() const { return m_comment; }
    // -1 and the old text kept when the text is over the limit.
    int SetComment(const QString &comment);

private:
    QByteArray m_mac;
    QString m_comment;
};
