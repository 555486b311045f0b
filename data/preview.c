/* preview.c - a sample for the properties window.
 *
 * Every indentation setting shows its effect somewhere below: change one,
 * press Apply, and watch the lines it governs move.
 */
#include <stdio.h>
#include <string.h>

#define MAX_ITEMS 16
#define SQUARE(x) \
        ((x) * (x))

#if defined(DEBUG)
#define TRACE(text) puts(text)
#else
#define TRACE(text)
#endif

struct item {
    int key;            /* sort key */
    const char *name;   /* shown to the user */
};

static struct item items[MAX_ITEMS] = {
    { 3, "three" },
    { 1, "one" },
};

static int count = 2;

/* Statements after if, do, for and while, with and without braces. */
static void sort_items(void)
{
    int i, j;
    for (i = 1; i < count; i++)
    {
        struct item moved = items[i];
        j = i;
        while (j > 0 && items[j - 1].key > moved.key)
            j--;
        if (j != i)
        {
            memmove(&items[j + 1], &items[j],
                    (i - j) * sizeof items[0]);
            items[j] = moved;
        }
    }
}

/* Switch, cases, else if and a goto label. */
static const char *describe(int key)
{
    const char *text = "none";
    switch (key)
    {
    case 0:
        break;
    case 1:
    case 2:
        text = "small";
        break;
    default:
        if (key < 0)
            text = "negative";
        else if (key < 100)
            text = "medium";
        else
            goto large;
        break;
    }
    return text;

large:
    TRACE("large key");
    return "large";
}

/* Continuation lines, in brackets and outside them. */
static int total_weight(void)
{
    int i, total = 0;
    for (i = 0; i < count; i++)
        total = total + SQUARE(items[i].key)
            + (int)strlen(items[i].name);   /* trailing comment */
    return total;
}

int main(void)
{
    int i = 0;
    sort_items();
    do
    {
        printf("%-8s %d %s\n", items[i].name,
               items[i].key, describe(items[i].key));
    } while (++i < count);
    /* A block comment that goes on
       over two lines. */
    printf("total %d\n", total_weight());
    return 0;
}

/* Choices for code that is already well formatted ("Well-formatted code"):
 * the header of first_key on its own line, the continuation lines that keep
 * their offsets, the macro body, the extern "C" block, the trailing comments
 * of enum mode that keep their gaps, and this table.
 *     key   name
 *     1     one
 *     3     three
 */
enum mode {
    /* how a key is compared */
    MODE_PLAIN,     /* as written */
    MODE_FOLDED     /* in lower case */
};

#ifdef __cplusplus
extern "C" {
#endif
#define SWAP(a, b) \
    do { \
        struct item t = (a); \
        (a) = (b); \
        (b) = t; \
    } while (0)

static int
first_key(void)
{
    return count > 0 ? items[0].key
                     : -1;
}
#ifdef __cplusplus
}
#endif
