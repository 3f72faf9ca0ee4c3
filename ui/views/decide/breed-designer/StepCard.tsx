// One numbered step of Breed Designer: its number in a disc, its title, and its content.
import type { ReactNode, Ref } from 'react';
import { Card, CardContent, CardHeader, CardTitle } from '@/shell/ui/card';

export function StepCard({
  step,
  title,
  children,
  headingRef,
}: {
  step: number;
  title: string;
  children: ReactNode;
  /** For moving the focus to the step, as after a run that filled it. */
  headingRef?: Ref<HTMLDivElement>;
}) {
  return (
    <Card size="sm">
      <CardHeader>
        <CardTitle
          ref={headingRef}
          role="heading"
          aria-level={2}
          tabIndex={headingRef ? -1 : undefined}
          className="flex items-center gap-2.5 outline-none focus-visible:ring-2 focus-visible:ring-ring/60"
        >
          <span
            aria-hidden
            className="inline-flex size-6 items-center justify-center rounded-full bg-primary text-xs font-semibold text-primary-foreground"
          >
            {step}
          </span>
          {title}
        </CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">{children}</CardContent>
    </Card>
  );
}
