// F2 or F3's compiling pass: the batch's plan runs while the page is drawn, and each drawn row
// is finished once every compile up to it has ended, in list order.
#pragma once
#include "app/compile/batch.h"
#include "app/compile/compile_plan.h"
#include "browser/screen_layout.h"

void compileOnPage(const CompilePlan& plan, Batch& batch, PagePass& pass, const BrowserView& view,
                   BrowserResult& shown);
