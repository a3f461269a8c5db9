#ifndef DB_BROWSE_SAP_INDEX_H
#define DB_BROWSE_SAP_INDEX_H

/* The hash index beside the session list, keyed by the origin's session id
 * and unicast address: every announcement looks its session up, and a
 * network carries hundreds of senders. Private to the sap family. */

#include "db_browse_sap.h"

AUD_BEGIN_DECLS

db_browse_sap_session *db_browse_sap_index_find(const db_browse_sap *sap, uint64_t session_id,
                                                uint32_t unicast_address);
/* 6 when the index cannot grow (the session is then not added). */
aud_error db_browse_sap_index_insert(db_browse_sap *sap, db_browse_sap_session *session);
void db_browse_sap_index_remove(db_browse_sap *sap, db_browse_sap_session *session);
void db_browse_sap_index_free(db_browse_sap *sap);

AUD_END_DECLS

#endif
