/* list.h - a singly linked list */
#ifndef LIST_H
#define LIST_H

struct node {
int value;
      struct node *next;
};

/* Pushes a value in front; returns the new head. */
struct node *list_push(struct node *head, int value);

    /* Sums all values of the list. */
  static inline int list_sum(const struct node *n)
{
int sum = 0;
for (; n; n = n->next)
sum += n->value;
    return sum;
}

#endif
