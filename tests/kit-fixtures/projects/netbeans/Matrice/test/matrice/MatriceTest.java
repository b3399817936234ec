package matrice;

import org.junit.Test;
import static org.junit.Assert.*;

public class MatriceTest {

    @Test
    public void testMain() {
        assertTrue(true);
    }
}
