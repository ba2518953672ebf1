#pragma once

#include "http/base/api_call.h"
#include "model/wire/faq.h"

#include <QList>

namespace vx {

// The help screen's questions and answers. Stateless; uses the registered BaseHttpClient.
class FAQHttpApi
{
public:
    // GET "faq/questions": the entries by priority, smaller first (equal ones as they came).
    static QCoro::Task<> getQuestions(FailureCallback onFailure,
                                      SuccessCallback<QList<FAQuestion>> onSuccess);
};

} // namespace vx
