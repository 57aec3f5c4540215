/* Preprocessed with the library header force-included: one marker per export. */
#define QUORB_DEF_ENTRY(ret, name, bytes, params) QUORB_DEF_ENTRY_MARK name bytes
QUORB_DEF_LIST(QUORB_DEF_ENTRY)
