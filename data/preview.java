/* preview.java - a sample for the properties window.
 *
 * Every indentation setting shows its effect somewhere below: change one,
 * press Apply, and watch the lines it governs move.
 */
import java.util.ArrayList;
import java.util.List;

public class preview
{
    private static final int LIMIT = 100;   // upper bound of a medium key

    private final List<String> names = new ArrayList<String>();
    private final int[] keys = {
        3,
        1,
    };

    /* Statements after if, do, for and while, with and without braces. */
    void sortKeys()
    {
        for (int i = 1; i < keys.length; i++)
        {
            int moved = keys[i];
            int j = i;
            while (j > 0 && keys[j - 1] > moved)
                j--;
            if (j != i)
            {
                System.arraycopy(keys, j, keys, j + 1,
                                 i - j);
                keys[j] = moved;
            }
        }
    }

    /* Switch, cases and else if. */
    static String describe(int key)
    {
        String text = "none";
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
            else if (key < LIMIT)
                text = "medium";
            else
                text = "large";
            break;
        }
        return text;
    }

    /* A labelled loop, and continuation lines in brackets and outside them. */
    int firstDuplicate()
    {
        int found = -1;
        outer:
        for (int i = 0; i < keys.length; i++)
        {
            for (int j = i + 1; j < keys.length; j++)
            {
                if (keys[i] == keys[j])
                {
                    found = keys[i]
                        * LIMIT + j;   // trailing comment
                    break outer;
                }
            }
        }
        return found;
    }

    public static void main(String[] args)
    {
        preview sample = new preview();
        sample.sortKeys();
        int i = 0;
        do
        {
            System.out.println(describe(sample.keys[i]) + " "
                               + sample.keys[i]);
        } while (++i < sample.keys.length);
        /* A block comment that goes on
           over two lines. */
        System.out.println(sample.firstDuplicate());
    }

    /* Choices for code that is already well formatted ("Well-formatted
     * code"): the annotation line, the lambda's block, the continuation
     * line that keeps its offset, the trailing comments of the two modes
     * that keep their gaps, and this table.
     *     key   name
     *     1     one
     */
    // how a key is compared
    static final int PLAIN = 0;    // as written
    static final int FOLDED = 1;   // in lower case

    @Override
    public String toString()
    {
        StringBuilder all = new StringBuilder();
        names.forEach(name -> {
            all.append(name);
        });
        return all.toString()
                  .trim();
    }
}
