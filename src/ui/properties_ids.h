/* Resource ids of the properties window, its two indentation pages and the
 * about box. Read by the resource compiler as well as by C++: plain #define.
 *
 * grep tag PROPERTIES-IDS: the numbers are fixed by the templates and repeat
 * those of settings/properties_model.h, which the dialog code checks at
 * compile time. They live in their own dialogs, so they cannot clash with
 * the main window's; the ids free to choose here are 2000 to 2999. A language
 * page's controls are the C page's ids plus the page's offset (Java: +80). */
#ifndef VERNO_UI_PROPERTIES_IDS_H
#define VERNO_UI_PROPERTIES_IDS_H

/* Buttons of the always visible band. */
#define IDP_SAVE 320
#define IDP_RELOAD 321
#define IDP_APPLY 322
#define IDP_OK 201
#define IDP_CANCEL 204
#define IDP_HELP 107
#define IDP_TAB_CONTROL 319     /* created at run time, never in a template */

/* Page markers: 359 + 40 * k; 519 starts the band every page shows. */
#define IDP_MARKER_GENERAL 359
#define IDP_MARKER_C 399
#define IDP_MARKER_JAVA 479
#define IDP_MARKER_MAX 519

/* General page. */
#define IDP_BACKUP_EXTENSION 360
#define IDP_BACKUP 361
#define IDP_PROMPT 362
#define IDP_PROMPT_ON_ERRORS 363
#define IDP_TAB_STEP 364
#define IDP_USE_TABS 365
#define IDP_USE_SPACES 366

/* Language pages (C ids; Java + 80). In the properties window itself. */
#define IDP_FILE_SELECTION 400
#define IDP_PRESET 416           /* style preset list: choosing one sets the page's profile */
#define IDP_SAVE_PROJECT 417     /* "Project File...": the profile as .verno.ini in a folder */
#define IDP_PREVIEW 418
#define IDP_PAGE_SCROLL 419

/* In the indentation sub-dialogs. */
#define IDP_INDENT_BLOCK 401
#define IDP_INDENT_SWITCH 402
#define IDP_INDENT_CASE 403
#define IDP_INDENT_LABELS 404
#define IDP_LABEL_NUMBER 405
#define IDP_LABEL_RELATIVE 406
#define IDP_LABEL_ABSOLUTE 407
#define IDP_INDENT_COMMENTS 408
#define IDP_ALIGN_TRAILING 409
#define IDP_COMMENT_CONT 410
#define IDP_INDENT_ELSE_IF 411
#define IDP_BLOCK_DELIM 412
#define IDP_ALIGN_BRACKETS 413
#define IDP_STATEMENT_CONT 414
#define IDP_SWITCH_BLOCK_DELIM 415
#define IDP_FLAT_NAMESPACES 420         /* C page only */
#define IDP_DECLARATION_HEADERS 421
#define IDP_KEEP_CONTINUATION 422
#define IDP_BLOCKS_FROM_STATEMENT 423
#define IDP_MACRO_BODIES 424            /* C page only */
#define IDP_KEEP_COMMENT_SHAPE 425
#define IDP_KEEP_TRAILING_GAPS 426

#define IDP_JAVA_OFFSET 80

/* About box. */
#define IDP_ABOUT_TEXT 210
#define IDP_ABOUT_OK 201
#define IDP_ABOUT_ICON 2000
#define IDP_PROGRAM_ICON 1      /* the program's icon resource */

#endif
