/*
 * Names the result type of requests whose replies carry no data.
 */
#pragma once

#include "connection/Nothing.h"
#include "connection/Result.h"

using EmptyResult = Result<Nothing>;

Q_DECLARE_METATYPE(EmptyResult)
