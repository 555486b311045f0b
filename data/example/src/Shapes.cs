// Shapes.cs - areas of a few shapes
using System;

namespace Example
{
public abstract class Shape
{
    public abstract double Area();
}

  public class Circle : Shape
  {
private readonly double radius;

        public Circle(double radius)
    {
  this.radius = radius;
        }

    public override double Area()
        {
  return Math.PI * radius * radius;
}
  }
}
