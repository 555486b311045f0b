/* hello.c - a small program whose indentation has gone astray */
#include <stdio.h>
#include <string.h>

#define GREETING "hello"

/* Counts a word when inside turns from 0 to 1, so runs of spaces or tabs add nothing: "a  b" gives
   2. A newline counts as part of a word. */
static int count_words(const char *text)
{
int words = 0;
    int inside = 0;
        while (*text) {
    if (*text == ' ' || *text == '\t') {
inside = 0;
      } else if (!inside) {
              inside = 1;
  words++;
  }
text++;
    }
return words;
}

int main(int argc, char **argv)
{
  int i;
      for (i = 1; i < argc; i++)
  {
    switch (count_words(argv[i])) {
  /* Reached when the argument is empty or holds only spaces and tabs. */
  case 0:
        printf("%s: empty\n", GREETING);
    break;
      case 1:
printf("%s, %s\n", GREETING,
argv[i]);
        break;
   default:
      printf("%s to all %d of you\n", GREETING,
               count_words(argv[i]));
    }
      }
#ifdef VERBOSE
        printf("done\n");
#endif
return 0;
}
