#pragma once

// Opens the published mini-review in the default web browser; reports a
// "Web browser error" box when the browser cannot be started.
void showMiniReview();
