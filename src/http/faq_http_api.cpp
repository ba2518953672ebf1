/*
 * Fetches the help questions with one authenticated GET and sorts them before deliver hands the
 * list, or the failure, to the callbacks.
 */
#include "http/faq_http_api.h"

#include "http/base/base_http_client.h"

#include <algorithm>

namespace vx {

namespace {

QCoro::Task<QList<FAQuestion>> fetchQuestions()
{
    QList<FAQuestion> questions
        = co_await httpClient()->processAuthenticatedRequest<QList<FAQuestion>>(
            HttpRequestType::GET, QStringLiteral("faq/questions"));
    // Compares with FAQuestion's own operator<, so the order is defined there; plain std::sort
    // could shuffle entries that compare equal.
    std::stable_sort(questions.begin(), questions.end());
    co_return questions;
}

} // namespace

QCoro::Task<> FAQHttpApi::getQuestions(FailureCallback onFailure,
                                       SuccessCallback<QList<FAQuestion>> onSuccess)
{
    return deliver<QList<FAQuestion>>([] { return fetchQuestions(); }, std::move(onSuccess),
                                      std::move(onFailure));
}

} // namespace vx
