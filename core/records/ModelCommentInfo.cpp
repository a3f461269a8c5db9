/*
 * Enforces the comment length limit on both ways in: the constructor drops a text that is too
 * long, the setter refuses it.
 */
#include "ModelCommentInfo.h"

ModelCommentInfo::ModelCommentInfo(const QByteArray &mac, const QString &comment)
    : m_mac(mac), m_comment(comment.size() > kMaxCommentLength ? QString() : comment)
{
}

int ModelCommentInfo::SetComment(const QString &comment)
{
    // 128 is still accepted and 129 refused; QString counts UTF-16 units, so an emoji can take
    // two.
    if (comment.size() > kMaxCommentLength)
        return -1;
    m_comment = comment;
    return 0;
}
