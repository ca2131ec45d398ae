/* The C interface of the chart module (libtarn-charts.so).
 *
 * The module embeds the ECMAScript engine, the chart prelude and the chart
 * scripts. It is opened with dlopen only when a chart is computed, and its
 * one exported symbol is `tarn_charts_module`. Texts are UTF-8 with explicit
 * sizes; invalid sequences are read as U+FFFD. */
#ifndef TARN_CHARTS_ENGINE_ABI_H
#define TARN_CHARTS_ENGINE_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TARN_CHARTS_ABI_VERSION 1u
#define TARN_CHARTS_MODULE_SYMBOL "tarn_charts_module"

typedef struct tarn_charts_text {
  const char* data;
  size_t size;
} tarn_charts_text;

/* A global text variable of an instance. */
typedef struct tarn_charts_global {
  tarn_charts_text name;
  tarn_charts_text value;
} tarn_charts_global;

/* One evaluation, and the handle that interrupts it. */
typedef struct tarn_charts_run tarn_charts_run;

enum {
  TARN_CHARTS_OK = 0,
  /* An exception, a compile error of the embedded scripts or a failure of
   * the engine; the result text is the message. */
  TARN_CHARTS_FAILED = 1,
  /* Stopped by interrupt() before or while it ran; no result text. */
  TARN_CHARTS_INTERRUPTED = 2
};

typedef struct tarn_charts_api {
  uint32_t abi_version; /* TARN_CHARTS_ABI_VERSION */

  /* Returns NULL when out of memory. */
  tarn_charts_run* (*run_new)(void);
  /* Stops the run's evaluation, now or as soon as it starts. Callable from
   * any thread, any number of times, until run_free. */
  void (*interrupt)(tarn_charts_run* run);
  void (*run_free)(tarn_charts_run* run);

  /* Evaluates `expression` in a fresh instance: sets the global text
   * tarnOptionsJSON to `options_json`, runs the prelude and the chart scripts,
   * sets `globals`, evaluates the expression and converts its value to text.
   * Pending promise jobs run after each script and after the expression.
   * Stores a text that the caller frees with text_free into *result (the
   * value's text, or the error text on TARN_CHARTS_FAILED; NULL when
   * interrupted). Callable from any thread; calls are served one at a time
   * by the module's own engine thread. */
  int (*evaluate)(tarn_charts_run* run, tarn_charts_text options_json,
                  const tarn_charts_global* globals, size_t global_count,
                  tarn_charts_text expression, char** result, size_t* result_size);
  void (*text_free)(char* text);
} tarn_charts_api;

typedef const tarn_charts_api* (*tarn_charts_module_fn)(void);

#ifdef __cplusplus
}
#endif

#endif /* TARN_CHARTS_ENGINE_ABI_H */
