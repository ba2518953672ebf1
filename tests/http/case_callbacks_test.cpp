// Checked when it compiles: operations whose success callback has the type of a case callback
// keep the two apart. With positional case callbacks, exchanging them compiled and ran the
// callback of each outcome for the other.
#include "http/base/api_call.h"
#include "http/channel_http_api.h"
#include "http/chat_http_api.h"
#include "http/file_message_http_api.h"
#include "http/user_http_api.h"

#include <type_traits>

namespace vx::test {
namespace {

// Takes its cases as `Cases` after the success callback; refuses a loose case callback there,
// and refuses the cases and the success callback exchanged.
template<auto Operation, typename Cases, typename... Before>
constexpr bool keepsSuccessAndCasesApart()
{
    using Op = decltype(Operation);
    using Done = SuccessCallback<void>;
    constexpr bool named = std::is_invocable_v<Op, Before..., Done, Cases>;
    constexpr bool loose = std::is_invocable_v<Op, Before..., Done, CaseCallback>;
    constexpr bool exchanged = std::is_invocable_v<Op, Before..., Cases, Done>;
    return named && !loose && !exchanged;
}

static_assert(
    keepsSuccessAndCasesApart<&ChatHttpAPI::deleteChat, NotFoundCases, QString, FailureCallback>());
static_assert(keepsSuccessAndCasesApart<&ChatHttpAPI::acceptInvite, NotFoundCases, QString,
                                        FailureCallback>());
static_assert(keepsSuccessAndCasesApart<&ChatHttpAPI::rejectInvite, NotFoundCases, QString,
                                        FailureCallback>());
static_assert(keepsSuccessAndCasesApart<&ChannelHttpApi::unsubscribe, NotFoundCases, QString,
                                        FailureCallback>());
static_assert(keepsSuccessAndCasesApart<&FileMessageHttpAPI::isFileExists, NotFoundCases, QString,
                                        FailureCallback>());
static_assert(keepsSuccessAndCasesApart<&UserHttpAPI::updateUser, ForbiddenCases, UpdateUserRequest,
                                        FailureCallback>());

} // namespace
} // namespace vx::test
