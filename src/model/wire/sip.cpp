/*
 * Ties the JSON keys of the telephony structs to their members; just `password` goes by a
 * different key, "encryptedPassword".
 */
#include "model/wire/sip.h"

#include "mappers/json_field_table.h"

namespace vx {

VX_JSON_MAPPING(SipAccount, json::field("encryptedPassword", &SipAccount::password),
                json::field("balance", &SipAccount::balance))

VX_JSON_MAPPING(EndCallResponse, json::field("balance", &EndCallResponse::balance),
                json::field("cost", &EndCallResponse::cost))

} // namespace vx
